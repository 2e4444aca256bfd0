// The low-level keyboard and mouse hooks. Installing one turns the calling thread into the hook's
// message-loop thread until the hook is removed (from any thread).
#pragma once

class KeyCallback;

// Non-zero at once when a keyboard hook is installed already. Otherwise installs one that reports
// to `callback` and runs the calling thread's message loop until removeKeyboardHook ends it; then
// removes the hook this call installed, if it is still there, and answers that removal's result
// (0 when it was removed already or never installed).
int runKeyboardHook(const KeyCallback& callback);
bool keyboardHookInstalled();
// Removes the keyboard hook (the system's result, 0 when there was none), switches the keyboard
// lock off and ends the installing thread's message loop.
int removeKeyboardHook();

// The same for the mouse hook, which has no callback.
int runMouseHook();
int removeMouseHook();

void setKeyReporting(bool on);
void setKeyboardLock(bool on);
void setMouseLock(bool on);
