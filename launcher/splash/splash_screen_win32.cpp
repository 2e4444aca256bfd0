/*
 * Sends each splash call to the picture variant or the plain variant. The variant is chosen once,
 * from the Windows version or the test seam, and cached in an atomic so that progress calls from
 * any thread can read it without a lock. Show and hide share one lock. endSplashGraphics hides the
 * splash, then releases the picture objects before GDI+ stops.
 */
#include "splash/splash_screen.h"

#include <windows.h>

#include <atomic>

#include "log/launcher_log.h"
#include "splash/gdiplus_owners_win32.h"
#include "splash/image_splash_win32.h"
#include "splash/plain_splash_win32.h"
#include "splash/splash_layout.h"
#include "threads/wait_lock.h"

namespace {

enum Variant : int { kUnknown, kImage, kPlain };
// Stays kUnknown until the first isImageSplashSystem or splashUseImageVariant call.
std::atomic<int> chosenVariant{kUnknown};

// showSplash and hideSplash may meet from two threads; each waits seconds at most.
WaitLock& lifecycleLock() {
  static WaitLock lock;
  return lock;
}

} // namespace

bool isImageSplashSystem() {
  // Two threads may both find kUnknown on first use; both compute and store the same value, so the
  // race is harmless. For example, version 5.1 gives kImage and 5.0 gives kPlain.
  int variant = chosenVariant;
  if (variant == kUnknown) {
    OSVERSIONINFOA version = {};
    version.dwOSVersionInfoSize = sizeof(version);
    GetVersionExA(&version);
    variant = isImageSplashVersion(version.dwMajorVersion, version.dwMinorVersion) ? kImage : kPlain;
    chosenVariant = variant;
  }
  return variant == kImage;
}

// Replaces any cached choice, including one already taken from the Windows version.
void splashUseImageVariant(bool imageSplash) { chosenVariant = imageSplash ? kImage : kPlain; }

void initSplashGraphics() {
  if (isImageSplashSystem()) startGdiplus();
}

void setSplashBorderWidth(int border) { setImageSplashBorderWidth(border); }

void setSplashImage(const char* pngPath) {
  if (isImageSplashSystem()) setImageSplashPicture(pngPath);
}

void showSplash() {
  WaitLockHold hold(lifecycleLock());
  if (isImageSplashSystem()) {
    showImageSplash();
  } else {
    showPlainSplash();
  }
}

// Takes no lifecycle lock, so a progress call never waits behind a show or hide that can block for
// seconds.
void SetProgress(int value) {
  if (isImageSplashSystem()) {
    setImageSplashProgress(value);
  } else {
    setPlainSplashProgress(value);
  }
}

void setSplashProgress(int value) { SetProgress(value); }

void hideSplash() {
  WaitLockHold hold(lifecycleLock());
  if (isImageSplashSystem()) {
    hideImageSplash();
  } else {
    hidePlainSplash();
  }
}

void endSplashGraphics() {
  hideSplash();
  logMessage("[HttpDownloader] Cleaning up...\n");
  // On plain systems initSplashGraphics never started GDI+, so there is nothing to release.
  if (!isImageSplashSystem()) return;
  // GDI+ objects must not outlive GDI+ itself.
  releaseImageSplashPictures();
  stopGdiplus();
}
