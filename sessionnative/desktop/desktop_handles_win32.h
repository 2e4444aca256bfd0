// Owners of desktop and window-station handles, and the names behind them.
#pragma once

#include <windows.h>

#include <string>

#include "win/owned_handle_win32.h"

using OwnedDesktop = OwnedHandle<HDESK, CloseDesktop>;
using OwnedWindowStation = OwnedHandle<HWINSTA, CloseWindowStation>;

// The name of a desktop or window station; empty when it cannot be read.
std::string userObjectName(HANDLE object);

// The calling thread's desktop. The handle belongs to the system: never close it.
HDESK threadDesktop();

// Makes an opened desktop the calling thread's and keeps the handle open while the thread uses it;
// the handle kept for the thread's previous move is closed then. False (the handle is closed, the
// thread stays where it was) when the thread cannot move: it owns windows or hooks.
bool moveThreadTo(OwnedDesktop desktop);
