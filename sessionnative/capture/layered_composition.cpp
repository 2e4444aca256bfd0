#include "capture/layered_composition.h"

#include <algorithm>
#include <cstring>

namespace {

// The colour in the form a pixel of this depth stores it, for comparing.
uint32_t storedForm(uint32_t colourRef, int32_t bytes) {
  const uint32_t red = colourRef & 0xFF;
  const uint32_t green = (colourRef >> 8) & 0xFF;
  const uint32_t blue = (colourRef >> 16) & 0xFF;
  if (bytes == 2) return ((red >> 3) << 10) | ((green >> 3) << 5) | (blue >> 3);
  return blue | (green << 8) | (red << 16);
}

uint32_t storedColour(const uint8_t* pixel, int32_t bytes) {
  if (bytes == 2) return (pixel[0] | (pixel[1] << 8)) & 0x7FFF;
  return pixel[0] | (pixel[1] << 8) | (static_cast<uint32_t>(pixel[2]) << 16);
}

bool holdsRow(const CaptureBuffer& picture, int64_t row, int32_t bytes) {
  return (row * picture.stride + static_cast<int64_t>(picture.width) * bytes) <= static_cast<int64_t>(picture.size);
}

} // namespace

int64_t composeLayeredWindow(const CaptureBuffer& scratch, uint8_t* captureBits, const CaptureBuffer& capture,
                             const DesktopRect& desktop, const LayeredWindow& window) {
  const int32_t bytes = bytesPerPixel(capture.bitsPerPixel);
  if (!scratch.bits || !captureBits || bytes == 0 || scratch.bitsPerPixel != capture.bitsPerPixel ||
      capture.width != desktop.width() || capture.height != desktop.height())
    return 0;
  const uint32_t fill = storedForm(kLayeredFillColour, bytes);
  const uint32_t key = storedForm(window.colourKey, bytes);

  // Window rows and columns that are both in the scratch picture and on the desktop.
  const int64_t left = window.rect.left;
  const int64_t top = window.rect.top;
  const int64_t firstColumn = std::max<int64_t>(0, desktop.left - left);
  const int64_t lastColumn = std::min<int64_t>({window.rect.right - left, scratch.width, desktop.right - left});
  const int64_t firstRow = std::max<int64_t>(0, desktop.top - top);
  const int64_t lastRow = std::min<int64_t>({window.rect.bottom - top, scratch.height, desktop.bottom - top});

  int64_t copied = 0;
  for (int64_t r = firstRow; r < lastRow; ++r) {
    const int64_t scratchRow = scratch.height - 1 - r;
    const int64_t captureRow = capture.height - 1 - (top + r - desktop.top);
    if (!holdsRow(scratch, scratchRow, bytes) || !holdsRow(capture, captureRow, bytes)) continue;
    const uint8_t* source = scratch.bits + scratchRow * scratch.stride + firstColumn * bytes;
    uint8_t* target = captureBits + captureRow * capture.stride + (left + firstColumn - desktop.left) * bytes;
    for (int64_t c = firstColumn; c < lastColumn; ++c, source += bytes, target += bytes) {
      const uint32_t colour = storedColour(source, bytes);
      if (colour == fill || (window.hasColourKey && colour == key)) continue;
      std::memcpy(target, source, static_cast<size_t>(bytes));
      ++copied;
    }
  }
  return copied;
}
