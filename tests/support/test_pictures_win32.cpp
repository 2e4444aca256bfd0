/*
 * Draws test pictures, converts between PNG files and Pixels, and captures the screen, using the
 * flat GDI+ API for the pictures and plain GDI for the capture. Every function here needs GDI+ to
 * be running, which GdiplusSession provides. Bitmaps, graphics contexts, brushes and fonts are
 * created and released within each call. Pixels hold one 0xAARRGGBB value per pixel in top-down
 * rows, the layout that writePng and captureScreen both rely on.
 */
#include <windows.h>

#include <objidl.h>

#include <gdiplus.h>

#include "test_pictures.h"

namespace gdip = Gdiplus::DllExports;
using Gdiplus::GpBitmap;
using Gdiplus::GpGraphics;

namespace {

// Widens each byte, so only ASCII paths convert exactly.
std::wstring wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

// The PNG encoder every GDI+ carries.
const CLSID kPngEncoder = {0x557cf406, 0x1a04, 0x11d3, {0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};

bool save(GpBitmap* bitmap, const std::string& path) {
  return gdip::GdipSaveImageToFile(bitmap, wide(path).c_str(), &kPngEncoder, nullptr) == Gdiplus::Ok;
}

void drawText(GpGraphics* g, const wchar_t* text, float size, int style, float x, float y, uint32_t argb) {
  // Whichever sans-serif face the machine has; a bare Wine prefix may only see the host's fonts.
  Gdiplus::GpFontFamily* family = nullptr;
  // Takes the first listed face that exists; a failed lookup resets family, so the generic
  // sans-serif becomes the fallback.
  for (const wchar_t* name : {L"Segoe UI", L"Tahoma", L"Arial", L"DejaVu Sans", L"Liberation Sans"}) {
    if (gdip::GdipCreateFontFamilyFromName(name, nullptr, &family) == Gdiplus::Ok) break;
    family = nullptr;
  }
  if (!family) gdip::GdipGetGenericFontFamilySansSerif(&family);
  Gdiplus::GpFont* font = nullptr;
  gdip::GdipCreateFont(family, size, style, Gdiplus::UnitPixel, &font);
  Gdiplus::GpSolidFill* brush = nullptr;
  gdip::GdipCreateSolidFill(argb, &brush);
  // The layout box is 400 pixels wide and two lines of the font's size high.
  Gdiplus::RectF where(x, y, 400, size * 2);
  // Draws nothing when the font or the brush could not be made.
  if (font && brush) gdip::GdipDrawString(g, text, -1, font, &where, nullptr, brush);
  gdip::GdipDeleteBrush(brush);
  gdip::GdipDeleteFont(font);
  gdip::GdipDeleteFontFamily(family);
}

} // namespace

GdiplusSession::GdiplusSession() {
  Gdiplus::GdiplusStartupInput input;
  ULONG_PTR token = 0;
  Gdiplus::GdiplusStartup(&token, &input, nullptr);
  // The token is kept for GdiplusShutdown in the destructor.
  token_ = token;
}

GdiplusSession::~GdiplusSession() { Gdiplus::GdiplusShutdown(token_); }

bool writeSplashPicture(const std::string& path, int width, int height) {
  GpBitmap* bitmap = nullptr;
  gdip::GdipCreateBitmapFromScan0(width, height, 0, PixelFormat32bppARGB, nullptr, &bitmap);
  GpGraphics* g = nullptr;
  gdip::GdipGetImageGraphicsContext(bitmap, &g);
  gdip::GdipSetSmoothingMode(g, Gdiplus::SmoothingModeAntiAlias);
  gdip::GdipSetTextRenderingHint(g, Gdiplus::TextRenderingHintAntiAlias);

  Gdiplus::GpLineGradient* sky = nullptr;
  Gdiplus::Point from(0, 0), to(width, height);
  // A diagonal gradient from the top-left corner to the bottom-right corner fills the whole
  // picture.
  gdip::GdipCreateLineBrushI(&from, &to, 0xff17326e, 0xff2f8fc0, Gdiplus::WrapModeTile, &sky);
  gdip::GdipFillRectangleI(g, sky, 0, 0, width, height);
  gdip::GdipDeleteBrush(sky);

  // The logo: a white ring around a light-blue disc.
  const int d = height / 3;
  // For 600 by 300: d = 100, the logo's left edge lx = 60 and its top ly = (300 - 100) / 2 - 30 =
  // 70, just above centre.
  const int lx = width / 10, ly = (height - d) / 2 - height / 10;
  Gdiplus::GpSolidFill* brush = nullptr;
  gdip::GdipCreateSolidFill(0xffffffff, &brush);
  gdip::GdipFillEllipseI(g, brush, lx, ly, d, d);
  gdip::GdipSetSolidFillColor(brush, 0xff3fa9f5);
  // The inner disc is inset by d/6 on each side: at 600 by 300 it starts at (76, 86) with diameter
  // 66, leaving a 16-pixel white ring.
  gdip::GdipFillEllipseI(g, brush, lx + d / 6, ly + d / 6, d * 2 / 3, d * 2 / 3);
  gdip::GdipSetSolidFillColor(brush, 0xffffffff);
  // A white dot of diameter d/6 sits at the logo's centre: with d = 100 it starts at lx + 41 and
  // is 16 across.
  gdip::GdipFillEllipseI(g, brush, lx + d * 5 / 12, ly + d * 5 / 12, d / 6, d / 6);
  gdip::GdipDeleteBrush(brush);

  // The text starts a twentieth of the width to the right of the logo: 60 + 100 + 30 = 190 at 600
  // by 300.
  const float tx = static_cast<float>(lx + d + width / 20);
  drawText(g, L"Ommel", height / 5.0f, Gdiplus::FontStyleBold, tx, ly - height / 40.0f, 0xffffffff);
  drawText(g, L"Remote Assistance", height / 13.0f, Gdiplus::FontStyleRegular, tx + 3, ly + height / 4.2f, 0xffd5e6f7);
  drawText(g, L"Preparing your session\x2026", height / 16.0f, Gdiplus::FontStyleRegular, width / 10.0f, height * 0.78f,
           0xffb8cde8);

  gdip::GdipDeleteGraphics(g);
  const bool saved = save(bitmap, path);
  gdip::GdipDisposeImage(bitmap);
  return saved;
}

bool writeSolidPicture(const std::string& path, int width, int height, uint32_t argb) {
  Pixels pixels{width, height, std::vector<uint32_t>(static_cast<size_t>(width) * height, argb)};
  return writePng(path, pixels);
}

Pixels readPicture(const std::string& path) {
  Pixels pixels;
  GpBitmap* bitmap = nullptr;
  // A file GDI+ cannot open gives 0 by 0 Pixels with no data.
  if (gdip::GdipCreateBitmapFromFile(wide(path).c_str(), &bitmap) != Gdiplus::Ok) return pixels;
  UINT width = 0, height = 0;
  gdip::GdipGetImageWidth(bitmap, &width);
  gdip::GdipGetImageHeight(bitmap, &height);
  pixels = {static_cast<int>(width), static_cast<int>(height), std::vector<uint32_t>(width * height)};
  for (UINT y = 0; y < height; ++y) {
    for (UINT x = 0; x < width; ++x) {
      Gdiplus::ARGB argb = 0;
      // GdipBitmapGetPixel returns 0xAARRGGBB whatever the file's format, which matches Pixels.
      gdip::GdipBitmapGetPixel(bitmap, x, y, &argb);
      pixels.argb[y * width + x] = argb;
    }
  }
  gdip::GdipDisposeImage(bitmap);
  return pixels;
}

bool writePng(const std::string& path, const Pixels& pixels) {
  GpBitmap* bitmap = nullptr;
  // The stride is width * 4 for 32-bit rows. The bitmap uses pixels.argb directly, so it is
  // disposed before returning.
  if (gdip::GdipCreateBitmapFromScan0(pixels.width, pixels.height, pixels.width * 4, PixelFormat32bppARGB,
                                      reinterpret_cast<BYTE*>(const_cast<uint32_t*>(pixels.argb.data())),
                                      &bitmap) != Gdiplus::Ok) {
    return false;
  }
  const bool saved = save(bitmap, path);
  gdip::GdipDisposeImage(bitmap);
  return saved;
}

Pixels captureScreen(int left, int top, int width, int height) {
  Pixels pixels{width, height, std::vector<uint32_t>(static_cast<size_t>(width) * height)};
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height; // top row first
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP section = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(memory, section);
  // CAPTUREBLT also copies layered windows, which a plain SRCCOPY leaves out.
  BitBlt(memory, 0, 0, width, height, screen, left, top, SRCCOPY | CAPTUREBLT);
  // Finishes pending GDI drawing before the section's bits are read directly.
  GdiFlush();
  const uint32_t* source = static_cast<const uint32_t*>(bits);
  // A 32-bit BI_RGB section leaves the top byte unused, so alpha is forced to 0xff and every pixel
  // reads as opaque.
  for (size_t i = 0; i < pixels.argb.size(); ++i) pixels.argb[i] = 0xff000000u | (source[i] & 0xffffffu);
  SelectObject(memory, old);
  DeleteObject(section);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return pixels;
}
