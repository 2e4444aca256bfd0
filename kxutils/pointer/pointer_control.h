// Pointer, caret, mouse buttons and windows for the host-services exports. Pointer, caret and mouse
// calls follow the input desktop first.
#pragma once

#include <cstdint>

struct ScreenPosition {
  int32_t x = 0;
  int32_t y = 0;
};

// Both stay at 0 when the position cannot be read.
ScreenPosition pointerPosition();
// The focused window's caret in screen coordinates.
ScreenPosition caretPosition();
void movePointer(int32_t x, int32_t y);
// One mouse event that leaves the pointer in place: 1, or 0 when the pointer cannot be read.
int jiggle();
// Through SendInput: the number injected, 0 (nothing injected) for an unknown button code.
int sendButton(int button, bool down);
// Through mouse_event; an unknown button code does nothing.
void postButton(int button, bool down);

int bringWindowToTop(int64_t window);
int makeForegroundWindow(int64_t window);
// The top-level window with exactly this title; a null title finds none.
bool makeWindowTopmost(const char* title);
// Flashes caption and taskbar button count times; false when no window has the title.
bool flashWindow(const char* title, int count);
