// What the low-level keyboard and mouse hooks do with one event, decided without the system, so
// the rules can be checked on recorded key sequences anywhere.
#pragma once

#include <cstdint>

// Bits of a low-level keyboard event's flags and of a low-level mouse event's flags.
constexpr uint32_t kKeyFlagInjected = 0x10;
constexpr uint32_t kKeyFlagAltDown = 0x20;
constexpr uint32_t kMouseFlagInjected = 0x01;

// One key event as the keyboard hook sees it.
struct KeyEvent {
  uint32_t message = 0;    // WM_KEYDOWN 0x100, WM_KEYUP 0x101, WM_SYSKEYDOWN 0x104, WM_SYSKEYUP 0x105
  uint32_t virtualKey = 0; // the event's virtual-key code
  uint32_t flags = 0;      // kKeyFlagInjected, kKeyFlagAltDown, ...
};

// The switches Java sets, read by the hooks on every event.
struct KeyHookSwitches {
  bool reportKeys = false;   // tell Java about the special keys (and keep most of them from the desktop)
  bool lockKeyboard = false; // swallow every key event that was not injected
};

// Windows-key presses that were swallowed and whose release is still due. Only the hook thread
// touches it.
struct WindowsKeysHeld {
  bool left = false;
  bool right = false;
};

struct KeyDecision {
  bool swallow = false; // return 1 instead of passing the event on
  bool report = false;  // call processKey(virtualKey, down) first
  bool down = false;
};

// A key-down or system-key-down message.
bool isKeyDownMessage(uint32_t message);

// The keyboard hook's decision for one event; updates `held` for the Windows keys.
KeyDecision decideKeyEvent(const KeyHookSwitches& switches, const KeyEvent& event, WindowsKeysHeld& held);

// The mouse hook swallows local (not injected) events while the mouse is locked.
bool swallowMouseEvent(bool lockMouse, uint32_t mouseFlags);
