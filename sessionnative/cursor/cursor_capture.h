// The current cursor's picture for the remote side, which draws the local cursor itself.
#pragma once

#include <cstdint>
#include <vector>

struct CursorPicture {
  int width = 0;
  int height = 0;
  int hotSpotX = 0;
  int hotSpotY = 0;
  std::vector<uint8_t> bgra; // width x height pixels, top line first, bytes blue, green, red, alpha
};

// Draws the current cursor. False when there is none to draw (hidden, or no cursor over a window)
// or it cannot be read or drawn; the reason goes to the debug log where the system gave one.
bool captureCursor(CursorPicture& picture);

// True on the first call, when the cursor handle differs from the one seen at the last call, and on
// the first call after the cursor became readable again; false while it cannot be read.
bool cursorChangedSinceLastCall();
