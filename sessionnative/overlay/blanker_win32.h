// The process's blank-screen controller on Windows: overlay threads with their windows on the input
// desktop, and the thread that watches the input desktop for overlays of any process.
#pragma once

#include <windows.h>

#include <memory>

#include "overlay/blank_controller.h"

// Opens the desktop that counts as the input desktop with the given access; null when it cannot.
using InputDesktopOpener = HDESK (*)(DWORD access);

// The process's controller, following the real input desktop.
BlankController& blanker();

// A controller of its own for tests, following whatever desktop openInput answers. It must outlive
// the overlay and detection threads it starts.
std::unique_ptr<BlankController> makeWindowsBlanker(InputDesktopOpener openInput);
