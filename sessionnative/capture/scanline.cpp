#include "capture/scanline.h"

#include <cstring>

#include "jni_support.h"

namespace {

uint32_t colourAt(const uint8_t* pixel, int32_t bytes) {
  if (bytes == 2) return (pixel[0] | (pixel[1] << 8)) & 0x7FFF;
  return pixel[0] | (pixel[1] << 8) | (static_cast<uint32_t>(pixel[2]) << 16);
}

// A 5-5-5 pixel as 8-bit blue, green and red.
uint32_t expand555(uint32_t v) { return ((v & 0x1F) << 3) | (((v >> 5) & 0x1F) << 11) | (((v >> 10) & 0x1F) << 19); }

} // namespace

bool copyScreenLine(const CaptureBuffer& from, int32_t offsetX, int32_t offsetY, int32_t x, int32_t y, int32_t count,
                    int32_t* dest, int32_t destLength, int32_t destOffset) {
  const int32_t bytes = bytesPerPixel(from.bitsPerPixel);
  if (!from.bits || !dest || bytes == 0 || !kxjni::rangeInside(destLength, destOffset, count)) return false;
  const int64_t row = rowOfLine(from, static_cast<int64_t>(offsetY) + y);
  const int64_t column = static_cast<int64_t>(offsetX) + x;
  if (row < 0 || column < 0) return false;
  const int64_t start = row * from.stride + column * bytes;
  const int64_t end = start + static_cast<int64_t>(count) * bytes;
  if (end > static_cast<int64_t>(from.size)) return false;

  const uint8_t* source = from.bits + start;
  int32_t* out = dest + destOffset;
  if (bytes == 4) {
    std::memcpy(out, source, static_cast<size_t>(count) * 4);
    return true;
  }
  for (int32_t i = 0; i < count; ++i, source += bytes) {
    const uint32_t colour = bytes == 3 ? colourAt(source, 3) : expand555(colourAt(source, 2));
    out[i] = static_cast<int32_t>((static_cast<uint32_t>(out[i]) & 0xFF000000u) | colour);
  }
  return true;
}

bool intRangesEqual(const int32_t* a, int32_t aLength, int32_t aOffset, const int32_t* b, int32_t bLength,
                    int32_t bOffset, int32_t count) {
  if (!a || !b || !kxjni::rangeInside(aLength, aOffset, count) || !kxjni::rangeInside(bLength, bOffset, count))
    return false;
  return std::memcmp(a + aOffset, b + bOffset, static_cast<size_t>(count) * sizeof(int32_t)) == 0;
}

bool uniformColour(const CaptureBuffer& picture) {
  const int32_t bytes = bytesPerPixel(picture.bitsPerPixel);
  if (!picture.bits || bytes == 0 || picture.width <= 0 || picture.height <= 0) return true;
  const int64_t rowBytes = static_cast<int64_t>(picture.width) * bytes;
  if (picture.stride < rowBytes) return true;
  const int64_t rows = static_cast<int64_t>(picture.size) < rowBytes
                           ? 0
                           : (static_cast<int64_t>(picture.size) - rowBytes) / picture.stride + 1;
  if (rows == 0) return true;
  const uint32_t first = colourAt(picture.bits, bytes);
  for (int64_t row = 0; row < rows && row < picture.height; ++row) {
    const uint8_t* pixel = picture.bits + row * picture.stride;
    for (int32_t column = 0; column < picture.width; ++column, pixel += bytes)
      if (colourAt(pixel, bytes) != first) return false;
  }
  return true;
}
