// A memory device context with a DIB section selected into it for its whole life: the pixels GDI
// draws into it are readable at bits.
#pragma once

#include <windows.h>

#include "capture/capture_buffer.h"
#include "capture/gdi_owners_win32.h"

struct DibSurface {
  OwnedGdiObject bitmap;
  OwnedMemoryDc dc; // destroyed first: a bitmap is deleted only once no context holds it
  void* bits = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  int32_t bitsPerPixel = 0;
  int64_t stride = 0;
  uint64_t size = 0;

  explicit operator bool() const { return bits != nullptr; }
  CaptureBuffer view() const;
};

// The depth a capture of this context gets: its bits per pixel, 32 when below 16.
int32_t captureDepth(HDC screen);

// A bottom-up surface of the given size and depth, compatible with dc; empty on failure, with the
// operation that failed ("CreateCompatibleDC", "CreateCompatibleBitmap" for the DIB section, or "SelectObject") in
// failedCall.
DibSurface makeDibSurface(HDC dc, int32_t width, int32_t height, int32_t bitsPerPixel, const char** failedCall);

// A 40-byte header for rows of the given size and depth without compression (negative height:
// top-down).
BITMAPINFOHEADER dibHeader(int32_t width, int32_t height, int32_t bitsPerPixel);
