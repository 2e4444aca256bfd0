// Owners for the GDI+ flat API objects the splash draws with, and the process's GDI+ session.
#pragma once

#include <windows.h>

#include <objidl.h> // gdiplus.h needs IStream

#include <gdiplus.h>
#include <memory>

namespace gdip = Gdiplus::DllExports;

struct GdipImageDisposer {
  void operator()(Gdiplus::GpImage* image) const { gdip::GdipDisposeImage(image); }
};
struct GdipGraphicsDeleter {
  void operator()(Gdiplus::GpGraphics* graphics) const { gdip::GdipDeleteGraphics(graphics); }
};
struct GdipBrushDeleter {
  void operator()(Gdiplus::GpBrush* brush) const { gdip::GdipDeleteBrush(brush); }
};
struct GdipPenDeleter {
  void operator()(Gdiplus::GpPen* pen) const { gdip::GdipDeletePen(pen); }
};

using GdipBitmapOwner = std::unique_ptr<Gdiplus::GpBitmap, GdipImageDisposer>;
using GdipGraphicsOwner = std::unique_ptr<Gdiplus::GpGraphics, GdipGraphicsDeleter>;
using GdipBrushOwner = std::unique_ptr<Gdiplus::GpBrush, GdipBrushDeleter>;
using GdipPenOwner = std::unique_ptr<Gdiplus::GpPen, GdipPenDeleter>;

// A 32-bit ARGB bitmap of its own memory, or empty.
GdipBitmapOwner makeArgbBitmap(int width, int height);

// Whether GDI+ runs: objects may be made only in between.
bool startGdiplus();
void stopGdiplus();
bool isGdiplusRunning();
