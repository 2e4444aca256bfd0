// Owners of GDI objects and device contexts, so that no path of a frame loses one: a leak of one
// object per frame fills the process's GDI table within the hour.
#pragma once

#include <windows.h>

#include "win/owned_handle_win32.h"

using OwnedGdiObject = OwnedHandle<HGDIOBJ, DeleteObject>; // bitmaps, brushes, regions, palettes
using OwnedMemoryDc = OwnedHandle<HDC, DeleteDC>;

// A window's device context from GetWindowDC or GetDC, released with ReleaseDC.
class WindowDc {
public:
  WindowDc() = default;
  WindowDc(HWND window, HDC dc) : window_(window), dc_(dc) {}
  static WindowDc ofWholeWindow(HWND window) { return WindowDc(window, GetWindowDC(window)); }
  ~WindowDc() { reset(); }
  WindowDc(WindowDc&& other) noexcept : window_(other.window_), dc_(other.dc_) { other.dc_ = nullptr; }
  WindowDc& operator=(WindowDc&& other) noexcept {
    if (this != &other) {
      reset();
      window_ = other.window_;
      dc_ = other.dc_;
      other.dc_ = nullptr;
    }
    return *this;
  }
  WindowDc(const WindowDc&) = delete;
  WindowDc& operator=(const WindowDc&) = delete;

  HDC get() const { return dc_; }
  explicit operator bool() const { return dc_ != nullptr; }
  void reset() {
    if (dc_) ReleaseDC(window_, dc_);
    dc_ = nullptr;
  }

private:
  HWND window_ = nullptr;
  HDC dc_ = nullptr;
};

// An object selected into a context for a scope; the previous selection comes back at its end.
class Selection {
public:
  Selection(HDC dc, HGDIOBJ object) : dc_(dc), previous_(dc && object ? SelectObject(dc, object) : nullptr) {}
  ~Selection() {
    if (previous_ && previous_ != HGDI_ERROR) SelectObject(dc_, previous_);
  }
  Selection(const Selection&) = delete;
  Selection& operator=(const Selection&) = delete;
  bool ok() const { return previous_ && previous_ != HGDI_ERROR; }

private:
  HDC dc_;
  HGDIOBJ previous_;
};
