/*
 * Holds what both splash variants share: the window class, centring on the monitor under the
 * mouse, and the splash thread's life cycle. startSplashThread creates the ready event and the
 * thread. The thread's body ends in runSplashMessageLoop, which signals ready. stopSplashThread
 * posts WM_QUIT to that loop and resets the record, so the next start begins afresh.
 */
#include "splash/splash_window_win32.h"

#include "log/launcher_log.h"
#include "splash/image_splash_win32.h"

bool registerSplashWindowClass() {
  WNDCLASSEXA wc = {};
  wc.cbSize = sizeof(wc);
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = imageSplashWindowProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.hIcon = LoadIconA(nullptr, reinterpret_cast<LPCSTR>(IDI_APPLICATION));
  wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_APPSTARTING));
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = kSplashWindowClass;
  // Each new splash thread registers again, and ERROR_CLASS_ALREADY_EXISTS counts as success.
  if (RegisterClassExA(&wc) || GetLastError() == ERROR_CLASS_ALREADY_EXISTS) return true;
  logMessage("Unable to register class SplashWnd\n");
  return false;
}

SplashPoint splashWindowPosition(SplashSize size) {
  POINT cursor = {};
  GetCursorPos(&cursor);
  MONITORINFO info = {};
  info.cbSize = sizeof(info);
  RECT area = {};
  if (GetMonitorInfoA(MonitorFromPoint(cursor, MONITOR_DEFAULTTONEAREST), &info)) {
    area = info.rcMonitor;
  } else {
    // If monitor information is unavailable, the primary monitor's work area is used.
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
  }
  // For example, a monitor spanning 0,0 to 1920,1080 and a 300 x 30 bar give the corner (810,
  // 525).
  return centredOn({area.left, area.top, area.right, area.bottom}, size);
}

void startSplashThread(SplashThread& record, LPTHREAD_START_ROUTINE body) {
  // A zero timeout that returns WAIT_TIMEOUT means the thread is still running.
  if (record.thread && WaitForSingleObject(record.thread, 0) == WAIT_TIMEOUT) {
    PostThreadMessageA(record.id, WM_ACTIVATE, 2, 0);
    return;
  }
  // A thread that gave up earlier is gone; start afresh.
  if (record.thread) stopSplashThread(record);
  // An auto-reset event; the thread receives the record itself and reads ready from it.
  record.ready = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  record.thread = CreateThread(nullptr, 0, body, &record, 0, &record.id);
  if (!record.ready || !record.thread) {
    logMessage("Error starting SplashThread\n");
    return;
  }
  // Waiting on the thread too: one that ended without a window will never set ready.
  const HANDLE waits[] = {record.ready, record.thread};
  // Only WAIT_OBJECT_0 means ready was set. An ended thread (WAIT_OBJECT_0 + 1) or 5000 ms passing
  // both log the error.
  if (WaitForMultipleObjects(2, waits, FALSE, 5000) != WAIT_OBJECT_0) logMessage("Error starting SplashThread\n");
}

void stopSplashThread(SplashThread& record) {
  if (!record.thread) return;
  PostThreadMessageA(record.id, WM_QUIT, 0, 0);
  if (WaitForSingleObject(record.thread, 9000) != WAIT_OBJECT_0) TerminateThread(record.thread, 2222);
  CloseHandle(record.thread);
  if (record.ready) CloseHandle(record.ready);
  // Resetting to empty handles keeps a later stop from closing them twice.
  record = SplashThread{};
}

void runSplashMessageLoop(SplashThread& record) {
  MSG msg;
  // Without a queue, the WM_QUIT posted by stopSplashThread would have nowhere to go.
  PeekMessageA(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE); // the queue exists before anyone posts
  SetEvent(record.ready);
  // GetMessageA returns 0 for WM_QUIT and -1 on error, and both end the loop.
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}
