// One-shot reads of the desktop window's surface (the bitmap selected into its window context).
#pragma once

#include <cstdint>

// The surface bitmap's width or height; -99 when the desktop window, its context or its bitmap is
// missing.
int32_t desktopSurfaceWidth();
int32_t desktopSurfaceHeight();

// Writes the surface as 32-bit pixels, top row first, into pixels[0, capacity); pixels written, or
// -99 when it cannot be read or would not fit (then nothing is written).
int32_t grabDesktopInts(int32_t* pixels, int64_t capacity);

// Writes a complete 32-bit bottom-up BMP file of the primary screen's lines into image[0, capacity):
// the primary screen's width times the lines written, or -99 when it cannot be read or would not fit
// (then nothing is written). Lines are as wide as the surface, which spans every monitor.
int32_t grabDesktopBmp(uint8_t* image, int64_t capacity);
