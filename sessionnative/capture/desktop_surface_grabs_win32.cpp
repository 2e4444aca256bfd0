#include <windows.h>

#include <algorithm>
#include <cstring>

#include "capture/desktop_surface_grabs_win32.h"
#include "capture/dib_surface_win32.h"
#include "frame/debug_log.h"
#include "frame/last_error_log.h"

namespace {

constexpr int32_t kFailed = -99;

// The desktop window's surface: its window context and size. The bitmap a screen context has selected
// is no picture of the screen on every system, so the surface is read by a block transfer.
struct DesktopSurface {
  WindowDc dc;
  int32_t width = 0;
  int32_t height = 0;

  DesktopSurface() {
    HWND desktop = GetDesktopWindow();
    if (!desktop) {
      debugLog("[NativeScreenUtil] Warning - GetDesktopWindow() returned NULL?\n");
      return;
    }
    RECT rect{};
    if (!GetWindowRect(desktop, &rect)) return;
    dc = WindowDc::ofWholeWindow(desktop);
    width = rect.right - rect.left;
    height = rect.bottom - rect.top;
  }
  bool readable() const { return dc && width > 0 && height > 0; }

  // The first lines of the surface as a bottom-up 32-bit picture; empty on failure.
  DibSurface read(int32_t lines) const {
    const char* failed = "";
    DibSurface picture = makeDibSurface(dc.get(), width, lines, 32, &failed);
    if (!picture) {
      logLastError(failed);
      return picture;
    }
    if (!BitBlt(picture.dc.get(), 0, 0, width, lines, dc.get(), 0, 0, SRCCOPY)) {
      logLastError("BitBlt - desktop surface");
      return DibSurface();
    }
    GdiFlush();
    return picture;
  }
};

} // namespace

int32_t desktopSurfaceWidth() {
  const DesktopSurface surface;
  return surface.readable() ? surface.width : kFailed;
}

int32_t desktopSurfaceHeight() {
  const DesktopSurface surface;
  return surface.readable() ? surface.height : kFailed;
}

int32_t grabDesktopInts(int32_t* pixels, int64_t capacity) {
  const DesktopSurface surface;
  if (!surface.readable() || !pixels) return kFailed;
  if (static_cast<int64_t>(surface.width) * surface.height > capacity) return kFailed;
  const DibSurface picture = surface.read(surface.height);
  if (!picture) return kFailed;
  // Top row first.
  const auto* bits = static_cast<const uint8_t*>(picture.bits);
  for (int32_t line = 0; line < surface.height; ++line)
    std::memcpy(pixels + static_cast<int64_t>(line) * surface.width,
                bits + (surface.height - 1 - line) * picture.stride, static_cast<size_t>(surface.width) * 4);
  return surface.width * surface.height;
}

int32_t grabDesktopBmp(uint8_t* image, int64_t capacity) {
  const DesktopSurface surface;
  if (!surface.readable() || !image) return kFailed;
  const int32_t screenWidth = GetSystemMetrics(SM_CXSCREEN);
  const int32_t lines = std::min(GetSystemMetrics(SM_CYSCREEN), surface.height);
  // Rows are as wide as the surface, whatever the primary screen's width.
  const int64_t imageSize = dibStride(surface.width, 32) * lines;
  constexpr int64_t kHeaders = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);
  static_assert(kHeaders == 54, "a BMP file's headers");
  if (lines <= 0 || kHeaders + imageSize > capacity) return kFailed;
  const DibSurface picture = surface.read(lines);
  if (!picture) return kFailed;

  BITMAPFILEHEADER file{};
  file.bfType = 0x4D42;
  file.bfSize = static_cast<DWORD>(imageSize + kHeaders);
  file.bfOffBits = kHeaders;
  BITMAPINFOHEADER info = dibHeader(surface.width, lines, 32);
  info.biSizeImage = static_cast<DWORD>(imageSize);
  std::memcpy(image, &file, sizeof(file));
  std::memcpy(image + sizeof(file), &info, sizeof(info));
  std::memcpy(image + kHeaders, picture.bits, static_cast<size_t>(imageSize));
  return screenWidth * lines;
}
