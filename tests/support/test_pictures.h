// Pictures for the splash tests, drawn and read back with GDI+ (Windows builds only). GDI+ must be
// running (initSplashGraphics or a GdiplusSession below).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Pixels as 0xAARRGGBB, row after row from the top.
struct Pixels {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> argb;
  uint32_t at(int x, int y) const { return argb[static_cast<size_t>(y) * width + x]; }
};

// Keeps GDI+ running for a scope.
class GdiplusSession {
public:
  GdiplusSession();
  ~GdiplusSession();
  GdiplusSession(const GdiplusSession&) = delete;
  GdiplusSession& operator=(const GdiplusSession&) = delete;

private:
  uintptr_t token_ = 0;
};

// A product-like splash picture: a blue gradient, a round logo and the product's name.
bool writeSplashPicture(const std::string& path, int width, int height);
// A plain picture of one colour.
bool writeSolidPicture(const std::string& path, int width, int height, uint32_t argb);

Pixels readPicture(const std::string& path);
bool writePng(const std::string& path, const Pixels& pixels);

// What the screen shows in the rectangle, read back from the desktop.
Pixels captureScreen(int left, int top, int width, int height);
