// What both splash variants share: the window class, the placement and the splash thread's life.
#pragma once

#include <windows.h>

#include "splash/splash_layout.h"

// Registers "OmmelSplashWindow" once per process (an existing registration is fine); logs
// "Unable to register class SplashWnd" and fails otherwise.
bool registerSplashWindowClass();

// Centred on the monitor under the mouse, or on the primary work area when that cannot be asked.
SplashPoint splashWindowPosition(SplashSize size);

// A splash thread with the event it sets once its window shows.
struct SplashThread {
  HANDLE thread = nullptr;
  DWORD id = 0;
  HANDLE ready = nullptr;
};

// Starts body(record) on a new thread unless one runs, and waits up to 5 s for it to set ready;
// a thread that ends without doing so fails the start at once. A running thread gets WM_ACTIVATE.
void startSplashThread(SplashThread& record, LPTHREAD_START_ROUTINE body);

// WM_QUIT, up to 9 s for the thread to end, then it is terminated with exit code 2222.
void stopSplashThread(SplashThread& record);

// Makes the thread's message queue, sets ready and runs the loop until WM_QUIT.
void runSplashMessageLoop(SplashThread& record);

constexpr const char kSplashWindowClass[] = "OmmelSplashWindow";
