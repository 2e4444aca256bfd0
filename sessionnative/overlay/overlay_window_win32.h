// The overlay window: opaque dark grey with a picture centred on it, covering the virtual screen,
// topmost, click-through, and never taking the keyboard focus from the user's application.
#pragma once

#include <windows.h>

#include <string>

constexpr const char* kOverlayClass = "corvaneblankscreen";
constexpr COLORREF kOverlayColour = 0x303030;

// What one overlay's window paints; owned by the overlay's thread.
struct OverlayPicture {
  bool hasPath = false;
  std::string path;
  bool looked = false; // the picture has been looked for (on the first paint)
  HBITMAP image = nullptr;
  HPALETTE palette = nullptr;
  ~OverlayPicture();
};

// Creates and shows the window on the calling thread's desktop; null on failure.
HWND createOverlay(OverlayPicture& picture);

// "background.bmp" beside the process's program; empty when the program's path has no backslash.
std::string defaultPicturePath();
