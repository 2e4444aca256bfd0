// The mouse button codes of the Java side and the mouse event flags they stand for.
#pragma once

#include <cstdint>

// 0 left, 1 middle, 2 right. Any other code has no flag (0): nothing is to be sent for it.
constexpr uint32_t mouseButtonFlag(int button, bool down) {
  switch (button) {
  case 0:
    return down ? 0x0002 : 0x0004; // MOUSEEVENTF_LEFTDOWN / LEFTUP
  case 1:
    return down ? 0x0020 : 0x0040; // MOUSEEVENTF_MIDDLEDOWN / MIDDLEUP
  case 2:
    return down ? 0x0008 : 0x0010; // MOUSEEVENTF_RIGHTDOWN / RIGHTUP
  default:
    return 0;
  }
}
