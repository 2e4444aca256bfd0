// A rectangle of the desktop in pixels: left and top inclusive, right and bottom exclusive.
#pragma once

#include <cstdint>

struct DesktopRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;

  int32_t width() const { return right - left; }
  int32_t height() const { return bottom - top; }
  bool operator==(const DesktopRect& other) const {
    return left == other.left && top == other.top && right == other.right && bottom == other.bottom;
  }
};
