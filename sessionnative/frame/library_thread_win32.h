// Threads of the library's own. Each holds a reference to the library for as long as it runs, so a
// FreeLibrary by the host cannot unload the code under a running thread: the library goes away when
// the last of them has ended.
#pragma once

#include <windows.h>

// Starts body(argument) on a new thread; the thread's handle, or null when it could not start (the
// body then does not run). The caller owns the handle.
HANDLE startLibraryThread(DWORD (*body)(void* argument), void* argument);
