/*
 * Drives the splash screen through a fixed sequence of calls with pauses and echoes each step on
 * standard output. This lets a person watch the splash's look and its handling of repeated hides
 * and of showing after the graphics have ended.
 */
#include "diagnostics/splash_self_test.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "splash/splash_screen.h"
#include "startup/process_exit.h"

namespace {

void say(const char* line) {
  // Flushed at once, so the console shows each step before the splash call that follows it.
  std::printf("%s", line);
  std::fflush(stdout);
}

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

} // namespace

void runSplashSelfTest() {
  say("[TestSplash] Initialising splash\n");
  initSplashGraphics();
  say("[TestSplash] Configure splash to use sh_logo.png\n");
  if (isImageSplashSystem()) setSplashImage("sh_logo.png");
  say("[TestSplash] Show\n");
  showSplash();
  say("[TestSplash] SetProgress -1\n");
  setSplashProgress(-1);
  say("[TestSplash] Sleep\n");
  sleepMs(1000);
  // Hiding more often than showing, and showing again after the graphics ended, must be harmless.
  hideSplash();
  hideSplash();
  hideSplash();
  endSplashGraphics();
  sleepMs(2000);
  showSplash();
  // Progress steps through 0, 10 … 90, one second apart; 100 is set after the loop.
  for (int p = 0; p < 100; p += 10) {
    std::printf("[TestSplash] SetProgress %d\n", p);
    std::fflush(stdout);
    setSplashProgress(p);
    say("[TestSplash] Sleep\n");
    sleepMs(1000);
  }
  say("[TestSplash] SetProgress 100\n");
  setSplashProgress(100);
  // Ends with exit code 1 whatever the splash did; the test's result is what was seen on screen.
  endProcess(1);
}
