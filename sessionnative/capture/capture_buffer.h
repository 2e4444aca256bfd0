// A captured picture in memory as Windows hands it over: rows of DIB pixels (blue, green, red, and
// for 32 bits a fourth byte; 16 bits are 5-5-5 with red in the high bits), each row padded to whole
// 32-bit words, the bottom screen line first unless the rows are top-down.
#pragma once

#include <cstdint>

struct CaptureBuffer {
  const uint8_t* bits = nullptr;
  uint64_t size = 0; // bytes readable at bits
  int32_t width = 0;
  int32_t height = 0;
  int32_t bitsPerPixel = 0;
  int64_t stride = 0; // bytes from one row to the next
  bool topDown = false;
};

// Bytes per row of a DIB: rows end on a 32-bit boundary.
int64_t dibStride(int32_t width, int32_t bitsPerPixel);

// 4, 3 or 2 for 32, 24 or 16 bits; 0 for a depth the capture cannot convert.
int32_t bytesPerPixel(int32_t bitsPerPixel);

// The buffer's row for a screen line counted from the top, or -1 when the line lies outside.
int64_t rowOfLine(const CaptureBuffer& buffer, int64_t line);
