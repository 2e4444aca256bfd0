#include "capture/dib_surface_win32.h"

#include <utility>

CaptureBuffer DibSurface::view() const {
  CaptureBuffer buffer;
  buffer.bits = static_cast<const uint8_t*>(bits);
  buffer.size = bits ? size : 0;
  buffer.width = width;
  buffer.height = height;
  buffer.bitsPerPixel = bitsPerPixel;
  buffer.stride = stride;
  return buffer;
}

int32_t captureDepth(HDC screen) {
  const int depth = screen ? GetDeviceCaps(screen, BITSPIXEL) * GetDeviceCaps(screen, PLANES) : 0;
  return depth < 16 ? 32 : depth;
}

BITMAPINFOHEADER dibHeader(int32_t width, int32_t height, int32_t bitsPerPixel) {
  BITMAPINFOHEADER header{};
  header.biSize = sizeof(header);
  header.biWidth = width;
  header.biHeight = height;
  header.biPlanes = 1;
  header.biBitCount = static_cast<WORD>(bitsPerPixel);
  header.biCompression = BI_RGB;
  return header;
}

DibSurface makeDibSurface(HDC dc, int32_t width, int32_t height, int32_t bitsPerPixel, const char** failedCall) {
  DibSurface surface;
  surface.dc.reset(CreateCompatibleDC(dc));
  if (!surface.dc) {
    *failedCall = "CreateCompatibleDC";
    return DibSurface();
  }
  BITMAPINFO info{};
  info.bmiHeader = dibHeader(width, height, bitsPerPixel);
  void* bits = nullptr;
  surface.bitmap.reset(CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!surface.bitmap || !bits) {
    *failedCall = "CreateCompatibleBitmap";
    return DibSurface();
  }
  const HGDIOBJ previous = SelectObject(surface.dc.get(), surface.bitmap.get());
  if (!previous || previous == HGDI_ERROR) {
    *failedCall = "SelectObject";
    return DibSurface();
  }
  surface.bits = bits;
  surface.width = width;
  surface.height = height;
  surface.bitsPerPixel = bitsPerPixel;
  surface.stride = dibStride(width, bitsPerPixel);
  surface.size = static_cast<uint64_t>(surface.stride) * static_cast<uint64_t>(height);
  return surface;
}
