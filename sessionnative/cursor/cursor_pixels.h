// Cursor pictures as 32-bit pixels (bytes blue, green, red, alpha; 0xAARRGGBB as a number), top line
// first, and the drawing surface they are made in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

// 32-bit FNV-1a over the bytes (offset basis 0x811C9DC5, prime 16777619).
uint32_t fnv1a32(const uint8_t* bytes, size_t size);

// The AND mask as it was drawn into the surface: a pixel's bit is set when its colour is not black.
struct AndMask {
  std::vector<bool> set;
  bool allSet = true;
};
AndMask readAndMask(const uint32_t* pixels, size_t count);

// Gives the pixels, after the XOR picture was combined in, the alpha the masks stand for: where
// the AND bit is set the screen would show through (alpha 0, colour kept), elsewhere the pixel is
// opaque. A cursor whose AND mask is set everywhere draws only by inverting the screen: the pixels
// it inverts are shown opaque black and the rest transparent.
void applyAndMaskAlpha(uint32_t* pixels, size_t count, const AndMask& mask);

// Whether a colour picture carries an alpha channel of its own (shadows, smooth edges): any pixel
// with alpha other than 0. Such a picture is used as it is, not through its masks.
bool carriesOwnAlpha(const uint32_t* pixels, size_t count);

// The size of the process's cursor surface, -1 by -1 before the first one.
struct SurfaceSize {
  int width = -1;
  int height = -1;
};

// Makes sure the surface has the size width x height: when the remembered size differs the old
// surface is destroyed and `make` makes a new one. A failed make leaves no size remembered, so the
// next call makes again rather than drawing into the destroyed surface. False when make failed.
bool keepSurfaceSize(SurfaceSize& size, int width, int height, const std::function<void()>& destroy,
                     const std::function<bool()>& make);
