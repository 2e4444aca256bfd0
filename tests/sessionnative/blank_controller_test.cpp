// The blank-screen checker's decisions with a scripted input desktop and overlay threads that only
// play their part (take the lock to "create" a window, wait to be stopped, report their end): enabling
// before the first tick, following desktop changes, disabling every overlay, and all of it from
// several threads at once (run under ThreadSanitizer in the native-tsan build).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <string>
#include <thread>
#include <vector>

#include "overlay/blank_controller.h"

namespace {

struct FakeSystem {
  std::mutex lock;
  std::condition_variable woken;
  std::string inputDesktop = "Default";
  bool inputOpens = true;
  int nameQueries = 0;
  int magnifierResets = 0;
  int detectionStarts = 0;
  std::vector<std::string> lines;
  std::vector<std::thread> threads;
  BlankController* controller = nullptr;

  ~FakeSystem() { joinAll(); }

  void joinAll() {
    std::vector<std::thread> ended;
    {
      const std::lock_guard<std::mutex> hold(lock);
      ended.swap(threads);
    }
    for (std::thread& t : ended) t.join();
  }

  static FakeSystem& of(void* context) { return *static_cast<FakeSystem*>(context); }

  static bool inputDesktopName(void* context, std::string& name) {
    FakeSystem& s = of(context);
    const std::lock_guard<std::mutex> hold(s.lock);
    ++s.nameQueries;
    name = s.inputDesktop;
    return s.inputOpens;
  }

  static bool createWindow(void*, Overlay&) { return true; }

  static bool startOverlay(void* context, const std::shared_ptr<Overlay>& overlay) {
    FakeSystem& s = of(context);
    const std::lock_guard<std::mutex> hold(s.lock);
    s.threads.emplace_back([&s, overlay] {
      createOverlayWindow(*s.controller, *overlay, createWindow, nullptr);
      std::unique_lock<std::mutex> wait(s.lock);
      s.woken.wait(wait, [&] { return overlay->stop.load(); });
      wait.unlock();
      overlayEnded(*s.controller, *overlay);
    });
    return true;
  }

  static void wakeOverlay(void* context, Overlay&) {
    FakeSystem& s = of(context);
    { const std::lock_guard<std::mutex> hold(s.lock); }
    s.woken.notify_all();
  }

  static void resetMagnifier(void* context) {
    FakeSystem& s = of(context);
    const std::lock_guard<std::mutex> hold(s.lock);
    ++s.magnifierResets;
  }

  static void startDetection(void* context) {
    FakeSystem& s = of(context);
    const std::lock_guard<std::mutex> hold(s.lock);
    ++s.detectionStarts;
  }

  static void log(void* context, const std::string& line) {
    FakeSystem& s = of(context);
    const std::lock_guard<std::mutex> hold(s.lock);
    s.lines.push_back(line);
  }

  BlankPlatform platform() {
    BlankPlatform p;
    p.context = this;
    p.inputDesktopName = inputDesktopName;
    p.startOverlay = startOverlay;
    p.wakeOverlay = wakeOverlay;
    p.resetMagnifier = resetMagnifier;
    p.startDetection = startDetection;
    p.log = log;
    return p;
  }

  void setInputDesktop(const std::string& name) {
    const std::lock_guard<std::mutex> hold(lock);
    inputDesktop = name;
  }

  int count(const std::string& line) {
    const std::lock_guard<std::mutex> hold(lock);
    return static_cast<int>(std::count(lines.begin(), lines.end(), line));
  }
};

class BlankChecker : public ::testing::Test {
protected:
  BlankChecker() { system.controller = &controller; }
  ~BlankChecker() override {
    disableBlanking(controller);
    EXPECT_TRUE(waitFor([&] { return runningOverlays() == 0; })) << "an overlay thread did not end";
    system.joinAll();
  }

  template <typename Condition> static bool waitFor(Condition condition) {
    for (int i = 0; i < 5000; ++i) {
      if (condition()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return condition();
  }

  size_t runningOverlays() {
    const std::lock_guard<std::mutex> hold(controller.lock);
    return controller.running.size();
  }

  std::shared_ptr<Overlay> current() {
    const std::lock_guard<std::mutex> hold(controller.lock);
    return controller.current;
  }

  bool currentWindowUp() {
    const std::lock_guard<std::mutex> hold(controller.lock);
    return controller.current && controller.current->windowUp;
  }

  FakeSystem system;
  BlankController controller{system.platform()};
};

} // namespace

TEST_F(BlankChecker, FirstTickWithoutOverlayOnlyStartsDetection) {
  tickBlankChecker(controller);
  tickBlankChecker(controller);
  EXPECT_EQ(system.detectionStarts, 1);
  EXPECT_EQ(system.nameQueries, 0);
  EXPECT_EQ(system.count("[Blanker] WeHaveABlankWindow: 0  ABlankWindowExists: 0\n"), 1) << "logged once, not per tick";
}

TEST_F(BlankChecker, OverlayEnabledBeforeTheFirstTickIsShown) {
  enableBlanking(controller, "picture.bmp");
  ASSERT_TRUE(waitFor([&] { return currentWindowUp(); }));
  EXPECT_TRUE(overlayPresent(controller));
  EXPECT_EQ(current()->path, "picture.bmp");
  tickBlankChecker(controller);
  EXPECT_EQ(system.magnifierResets, 0) << "the first desktop seen is no change";
}

TEST_F(BlankChecker, SecondEnableWhileBlankingChangesNothing) {
  enableBlanking(controller, nullptr);
  enableBlanking(controller, "other.bmp");
  EXPECT_EQ(system.count("[Blanker] Screen blanking already running...\n"), 1);
  EXPECT_EQ(runningOverlays(), 1u);
  EXPECT_FALSE(current()->hasPath);
}

TEST_F(BlankChecker, DesktopChangeMovesTheOverlayAndResetsTheMagnifier) {
  enableBlanking(controller, "picture.bmp");
  ASSERT_TRUE(waitFor([&] { return currentWindowUp(); }));
  tickBlankChecker(controller);
  const std::shared_ptr<Overlay> first = current();

  system.setInputDesktop("Winlogon");
  tickBlankChecker(controller);
  EXPECT_EQ(system.count("[Blanker] Detected a change in input desktop (Winlogon, Default)\n"), 1);
  EXPECT_EQ(system.magnifierResets, 1);
  EXPECT_TRUE(first->stop) << "the overlay left on the old desktop is ended";
  ASSERT_TRUE(waitFor([&] { return currentWindowUp() && runningOverlays() == 1; }));
  EXPECT_NE(current(), first);
  EXPECT_EQ(current()->path, "picture.bmp") << "the new overlay shows the same picture";

  tickBlankChecker(controller);
  EXPECT_EQ(system.magnifierResets, 1) << "no change, no reset";
}

TEST_F(BlankChecker, DisableAfterDesktopChangesLeavesNoOverlay) {
  enableBlanking(controller, nullptr);
  ASSERT_TRUE(waitFor([&] { return currentWindowUp(); }));
  for (const char* desktop : {"Default", "Winlogon", "Default", "Screen-saver"}) {
    system.setInputDesktop(desktop);
    tickBlankChecker(controller);
    ASSERT_TRUE(waitFor([&] { return currentWindowUp(); })) << desktop;
  }
  disableBlanking(controller);
  EXPECT_TRUE(waitFor([&] { return runningOverlays() == 0; }));
  EXPECT_FALSE(overlayPresent(controller));
}

TEST_F(BlankChecker, DisableThenEnableStartsAFreshOverlayAtOnce) {
  enableBlanking(controller, nullptr);
  disableBlanking(controller);
  enableBlanking(controller, "again.bmp");
  ASSERT_TRUE(waitFor([&] { return currentWindowUp(); }));
  EXPECT_EQ(current()->path, "again.bmp");
  EXPECT_TRUE(waitFor([&] { return runningOverlays() == 1; }));
}

// Another process's overlay alone: desktop changes reset the magnifier, but nothing of ours starts.
TEST_F(BlankChecker, ForeignOverlayIsFollowedWithoutStartingOurs) {
  setOverlayPresent(controller, true);
  tickBlankChecker(controller);
  system.setInputDesktop("Winlogon");
  tickBlankChecker(controller);
  EXPECT_EQ(system.magnifierResets, 1);
  EXPECT_EQ(runningOverlays(), 0u);
  EXPECT_TRUE(overlayPresent(controller));
  EXPECT_EQ(system.count("[Blanker] Blank screen detected is now 1\n"), 1);
}

TEST_F(BlankChecker, UnreadableInputDesktopChangesNothing) {
  enableBlanking(controller, nullptr);
  ASSERT_TRUE(waitFor([&] { return currentWindowUp(); }));
  tickBlankChecker(controller);
  {
    const std::lock_guard<std::mutex> hold(system.lock);
    system.inputOpens = false;
    system.inputDesktop = "Winlogon";
  }
  tickBlankChecker(controller);
  EXPECT_EQ(system.magnifierResets, 0);
  EXPECT_EQ(system.count("Input desktop returned as NULL\n"), 1);
}

// Ticks from two threads (the capture thread and a helper's ticking thread), enable and disable from
// a third, the input desktop changing underneath: every overlay ends after the last disable.
TEST_F(BlankChecker, TicksEnablesAndDisablesFromSeveralThreads) {
  std::atomic<bool> done{false};
  std::vector<std::thread> tickers;
  for (int t = 0; t < 2; ++t)
    tickers.emplace_back([&] {
      while (!done) tickBlankChecker(controller);
    });
  std::thread flipper([&] {
    for (int i = 0; !done; ++i) {
      system.setInputDesktop(i % 2 ? "Winlogon" : "Default");
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  });
  for (int i = 0; i < 200; ++i) {
    enableBlanking(controller, i % 2 ? "a.bmp" : nullptr);
    if (i % 3 == 0) std::this_thread::sleep_for(std::chrono::microseconds(100));
    disableBlanking(controller);
  }
  done = true;
  for (std::thread& t : tickers) t.join();
  flipper.join();
  disableBlanking(controller);
  EXPECT_TRUE(waitFor([&] { return runningOverlays() == 0; }));
  EXPECT_EQ(system.detectionStarts, 1);
}
