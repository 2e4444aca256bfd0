// Input records injected one at a time, and the pointer and caret as the user sees them. Shared by
// both JNI libraries.
#pragma once

#include <windows.h>

// One mouse record through SendInput (time and extra information 0); the number injected.
UINT sendMouseInput(DWORD flags, LONG dx = 0, LONG dy = 0, DWORD data = 0);

// One keyboard record through SendInput; the number injected.
UINT sendKeyboardInput(WORD virtualKey, WORD scanCode, DWORD flags);

// A button press or release of the Java side's button code through SendInput; an unknown code
// injects nothing and answers 0.
UINT sendMouseButton(int button, bool down);

// The same through mouse_event; an unknown code does nothing.
void postMouseButton(int button, bool down);

// Nudges the system's input timers with one mouse event that leaves the pointer where it is (a
// relative move of zero). 1 when injected; 0, with nothing injected, when the pointer position
// cannot be read.
UINT jigglePointer();

// The caret of the thread that owns the keyboard focus (the foreground window's thread), in screen
// coordinates. False when there is no foreground window or it shows no caret. The caller's own
// thread never has the caret: it is a Java thread without windows.
bool focusedCaretPosition(POINT& position);
