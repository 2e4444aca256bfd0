/*
 * Shows the plain splash, a progress-bar popup that lives on its own thread. The bar's handle and
 * the last progress value are shared, under one lock, between that thread and
 * setPlainSplashProgress. setPlainSplashProgress may run on any thread, before the bar exists or
 * after it is gone.
 */
#include "splash/plain_splash_win32.h"

#include <windows.h>

#include <commctrl.h>

#include "log/launcher_log.h"
#include "splash/splash_layout.h"
#include "splash/splash_window_win32.h"
#include "threads/wait_lock.h"

namespace {

struct PlainSplash {
  WaitLock lock; // guards the two fields below it
  HWND bar = nullptr;
  int progress = kNoProgress;
  SplashThread thread;
};

// A function-local static, built on first use, so every entry point sees the same record.
PlainSplash& splash() {
  static PlainSplash state;
  return state;
}

DWORD WINAPI plainSplashThread(void* parameter) {
  SplashThread& record = *static_cast<SplashThread*>(parameter);
  // Returning before the loop leaves ready unset, and startSplashThread then sees the thread end
  // instead of waiting the full 5 s.
  if (!registerSplashWindowClass()) return 0;
  INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&controls);
  const SplashPoint at = splashWindowPosition({kPlainSplashWidth, kPlainSplashHeight});
  HWND bar =
      CreateWindowExA(WS_EX_TOOLWINDOW, PROGRESS_CLASSA, "", WS_POPUP | WS_CLIPCHILDREN | PBS_SMOOTH, at.x, at.y,
                      kPlainSplashWidth, kPlainSplashHeight, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  if (!bar) {
    logMessage("Unable to create SplashWnd\n");
    return 0;
  }
  SendMessageA(bar, PBM_SETRANGE, 0, MAKELPARAM(0, 100));
  PlainSplash& s = splash();
  {
    // Publishing the bar and replaying the stored value under one hold means a concurrent
    // setPlainSplashProgress is either replayed here or posted to the bar, never lost.
    WaitLockHold hold(s.lock);
    s.bar = bar;
    SendMessageA(bar, PBM_SETPOS, static_cast<WPARAM>(s.progress), 0); // what was set while no bar was up
  }
  ShowWindow(bar, SW_SHOWNOACTIVATE);
  // Sets ready, then blocks until hidePlainSplash posts WM_QUIT.
  runSplashMessageLoop(record);
  {
    // The handle is cleared before DestroyWindow, so no progress call posts to a window being
    // destroyed.
    WaitLockHold hold(s.lock);
    s.bar = nullptr;
  }
  DestroyWindow(bar);
  return 0;
}

} // namespace

void showPlainSplash() { startSplashThread(splash().thread, plainSplashThread); }

void hidePlainSplash() { stopSplashThread(splash().thread); }

void setPlainSplashProgress(int value) {
  PlainSplash& s = splash();
  WaitLockHold hold(s.lock);
  s.progress = value;
  // Posted, not sent: the caller may be a download thread that must not wait on the splash thread.
  if (s.bar) PostMessageA(s.bar, PBM_SETPOS, static_cast<WPARAM>(value), 0);
}
