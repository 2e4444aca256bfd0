#include "capture/capture_buffer.h"

int64_t dibStride(int32_t width, int32_t bitsPerPixel) {
  if (width <= 0 || bitsPerPixel <= 0) return 0;
  return (static_cast<int64_t>(width) * bitsPerPixel + 31) / 32 * 4;
}

int32_t bytesPerPixel(int32_t bitsPerPixel) {
  switch (bitsPerPixel) {
  case 32:
    return 4;
  case 24:
    return 3;
  case 16:
    return 2;
  default:
    return 0;
  }
}

int64_t rowOfLine(const CaptureBuffer& buffer, int64_t line) {
  if (line < 0 || line >= buffer.height) return -1;
  return buffer.topDown ? line : buffer.height - 1 - line;
}
