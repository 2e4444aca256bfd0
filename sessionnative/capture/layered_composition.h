// Putting a layered window's own pixels into a capture that left it out. The window is first drawn
// into a scratch picture filled with a marker colour, at the scratch's top-left corner; the pixels
// it really painted (neither the marker nor its colour key) are then copied to its place on the
// screen.
#pragma once

#include <cstdint>

#include "capture/capture_buffer.h"
#include "geometry/desktop_rect.h"

// The fill the scratch picture starts with (a COLORREF: red 0xFF, green 0x41, blue 0xFF).
constexpr uint32_t kLayeredFillColour = 0xFF41FF;

struct LayeredWindow {
  DesktopRect rect; // in desktop coordinates; may stick out of the desktop on every side
  bool hasColourKey = false;
  uint32_t colourKey = 0; // a COLORREF: 0x00BBGGRR
};

// Copies the window's pixels from scratch (bottom-up, the window's top-left at its top-left) into
// capture (bottom-up, covering desktop). Only pixels inside both pictures are read or written; both
// must have the same depth, else nothing is copied. Answers the number of pixels copied.
int64_t composeLayeredWindow(const CaptureBuffer& scratch, uint8_t* captureBits, const CaptureBuffer& capture,
                             const DesktopRect& desktop, const LayeredWindow& window);
