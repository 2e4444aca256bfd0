#include "hooks/key_hook.h"

namespace {

constexpr uint32_t kTab = 9;
constexpr uint32_t kEscape = 27;
constexpr uint32_t kAlt = 18;
constexpr uint32_t kLeftAlt = 164;
constexpr uint32_t kRightAlt = 165;
constexpr uint32_t kLeftWindows = 91;
constexpr uint32_t kRightWindows = 92;

KeyDecision passOn() { return {}; }
KeyDecision reportAnd(bool swallow, bool down) { return {swallow, true, down}; }

// A Windows key is swallowed from its press to its release, so the Start menu never sees half of
// it; a release whose press was let through (the switch came on in between) goes through too.
KeyDecision windowsKey(bool& held, bool down) {
  if (down) {
    held = true;
    return reportAnd(true, true);
  }
  if (!held) return passOn();
  held = false;
  return reportAnd(true, false);
}

} // namespace

bool isKeyDownMessage(uint32_t message) { return message == 0x0100 || message == 0x0104; }

KeyDecision decideKeyEvent(const KeyHookSwitches& switches, const KeyEvent& event, WindowsKeysHeld& held) {
  if (switches.lockKeyboard && !(event.flags & kKeyFlagInjected)) return {true, false, false};
  if (!switches.reportKeys) return passOn();
  const bool down = isKeyDownMessage(event.message);
  switch (event.virtualKey) {
  case kTab:
    // Alt+Tab only: a plain Tab is typing.
    return (event.flags & kKeyFlagAltDown) ? reportAnd(true, down) : passOn();
  case kEscape:
    return reportAnd(true, down);
  case kAlt:
  case kLeftAlt:
  case kRightAlt:
    // Java hears of Alt, and Alt still works locally.
    return reportAnd(false, down);
  case kLeftWindows:
    return windowsKey(held.left, down);
  case kRightWindows:
    return windowsKey(held.right, down);
  default:
    return passOn();
  }
}

bool swallowMouseEvent(bool lockMouse, uint32_t mouseFlags) { return lockMouse && !(mouseFlags & kMouseFlagInjected); }
