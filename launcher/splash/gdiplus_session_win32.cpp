/*
 * Keeps one process-wide GDI+ session: start does nothing while running, and stop shuts down with
 * the saved token only once.
 */
#include "splash/gdiplus_owners_win32.h"

#include <atomic>

namespace {

ULONG_PTR gdiplusToken = 0;
std::atomic<bool> gdiplusRunning{false};

} // namespace

GdipBitmapOwner makeArgbBitmap(int width, int height) {
  Gdiplus::GpBitmap* bitmap = nullptr;
  // Stride 0 and null pixels make GDI+ allocate the bitmap's memory, and failure yields an empty
  // owner.
  if (gdip::GdipCreateBitmapFromScan0(width, height, 0, PixelFormat32bppARGB, nullptr, &bitmap) != Gdiplus::Ok) {
    return nullptr;
  }
  return GdipBitmapOwner(bitmap);
}

bool startGdiplus() {
  if (gdiplusRunning) return true;
  Gdiplus::GdiplusStartupInput input; // version 1, no debug callback
  if (Gdiplus::GdiplusStartup(&gdiplusToken, &input, nullptr) != Gdiplus::Ok) return false;
  gdiplusRunning = true;
  return true;
}

void stopGdiplus() {
  if (!gdiplusRunning.exchange(false)) return;
  Gdiplus::GdiplusShutdown(gdiplusToken);
  gdiplusToken = 0;
}

bool isGdiplusRunning() { return gdiplusRunning; }
