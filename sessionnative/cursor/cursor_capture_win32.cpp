/*
 * Captures the current Windows cursor as top-down BGRA pixels with its hot spot, and reports
 * whether the cursor handle changed between calls. captureCursor reads CURSORINFO through
 * readCursorInfo, which uses GetCursorInfo or the reader set by setCursorInfoReader, then takes
 * the icon's bitmaps. It draws them into one shared DIB-section surface guarded by surfaceLock,
 * which keepSurfaceSize rebuilds only when the cursor size changes. A colour cursor with its own
 * alpha is copied as it is; any other cursor has its AND and XOR masks drawn in turn and turned
 * into alpha by the cursor_pixels helpers. The surface is copied into the caller's picture while
 * the lock is still held.
 */
#include <windows.h>

#include <atomic>
#include <cstring>
#include <mutex>

#include "cursor/cursor_capture.h"
#include "cursor/cursor_info_win32.h"
#include "cursor/cursor_pixels.h"
#include "frame/last_error_log.h"

namespace {

// Null selects GetCursorInfo; the pointer is atomic, so setCursorInfoReader can swap it while
// another thread loads it.
std::atomic<CursorInfoReader> cursorInfoReader{nullptr};

// The record is as large as this width's CURSORINFO (20 bytes in 32-bit builds, 24 in 64-bit ones):
// Windows refuses any other size.
bool readCursorInfo(CURSORINFO& cursor) {
  // Zeroed on every call, so a failing reader leaves no fields from an earlier read behind.
  cursor = CURSORINFO{};
  cursor.cbSize = sizeof(cursor);
  const CursorInfoReader reader = cursorInfoReader.load();
  return (reader ? reader : &GetCursorInfo)(&cursor) != FALSE;
}

// The process's drawing surface: a 32-bit top-down DIB section with alpha, kept while the cursor
// size stays the same.
struct Surface {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  // The bitmap the DC held before ours; it is selected back before the DC is deleted.
  HGDIOBJ previous = nullptr;
  // Points into the DIB section's memory, so drawing into dc shows up here; it stays valid only
  // until the bitmap is deleted.
  uint32_t* pixels = nullptr;
  SurfaceSize size;
};

// Serialises every use of the single surface across capture calls on different threads.
std::mutex surfaceLock;
Surface surface;

// The original bitmap is selected back first, because a bitmap still selected into a DC cannot be
// deleted; resetting the whole struct also clears the remembered size.
void destroySurface() {
  if (surface.dc) {
    SelectObject(surface.dc, surface.previous);
    DeleteDC(surface.dc);
  }
  if (surface.bitmap) DeleteObject(surface.bitmap);
  surface = Surface{};
}

BITMAPV5HEADER surfaceHeader(int width, int height) {
  BITMAPV5HEADER header{};
  header.bV5Size = sizeof(header);
  header.bV5Width = width;
  // Negative height makes row 0 the top line, and the masks below put bytes in blue, green, red,
  // alpha order, matching CursorPicture.
  header.bV5Height = -height; // top line first
  header.bV5Planes = 1;
  header.bV5BitCount = 32;
  header.bV5Compression = BI_BITFIELDS;
  header.bV5RedMask = 0x00FF0000;
  header.bV5GreenMask = 0x0000FF00;
  header.bV5BlueMask = 0x000000FF;
  header.bV5AlphaMask = 0xFF000000;
  return header;
}

// On failure dc and bitmap are both left null, so a later destroySurface has nothing to free.
bool makeSurface(int width, int height) {
  surface.dc = CreateCompatibleDC(nullptr);
  if (!surface.dc) {
    logLastError("CreateCompatibleDC");
    return false;
  }
  const BITMAPV5HEADER header = surfaceHeader(width, height);
  void* bits = nullptr;
  surface.bitmap =
      CreateDIBSection(surface.dc, reinterpret_cast<const BITMAPINFO*>(&header), DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!surface.bitmap) {
    logLastError("CreateDIBSection");
    DeleteDC(surface.dc);
    surface.dc = nullptr;
    return false;
  }
  surface.pixels = static_cast<uint32_t*>(bits);
  surface.previous = SelectObject(surface.dc, surface.bitmap);
  return true;
}

// The bitmaps GetIconInfo hands out belong to the caller.
struct IconBitmaps {
  ICONINFO info{};
  ~IconBitmaps() {
    if (info.hbmMask) DeleteObject(info.hbmMask);
    if (info.hbmColor) DeleteObject(info.hbmColor);
  }
};

// Copies `source` (from line sourceY on) into the surface with the raster operation.
void drawInto(HBITMAP source, int width, int height, int sourceY, DWORD operation) {
  // BitBlt reads only from a DC, so the source bitmap is selected into a temporary DC for each
  // draw; sourceY lets a monochrome cursor's lower half be read.
  const HDC sourceDc = CreateCompatibleDC(surface.dc);
  const HGDIOBJ previous = SelectObject(sourceDc, source);
  BitBlt(surface.dc, 0, 0, width, height, sourceDc, 0, sourceY, operation);
  SelectObject(sourceDc, previous);
  DeleteDC(sourceDc);
}

// A colour picture's own 32-bit pixels when it has an alpha channel; false otherwise.
bool readOwnAlphaPicture(HBITMAP colour, int width, int height) {
  BITMAP measured{};
  // Only a 32-bit colour bitmap can carry alpha, so any other depth falls back to the masks.
  if (!GetObjectA(colour, sizeof(measured), &measured) || measured.bmBitsPixel != 32) return false;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  std::vector<uint32_t> own(static_cast<size_t>(width) * height);
  // Reading fewer lines than height, or finding no alpha byte anywhere, also falls back to the
  // masks.
  if (GetDIBits(surface.dc, colour, 0, static_cast<UINT>(height), own.data(), &info, DIB_RGB_COLORS) != height ||
      !carriesOwnAlpha(own.data(), own.size()))
    return false;
  std::memcpy(surface.pixels, own.data(), own.size() * sizeof(uint32_t));
  return true;
}

// GdiFlush makes GDI finish each draw before the pixels are read through the pointer. Example: an
// AND bit that is clear (black) XORed with red 0xFF0000 gives 0x00FF0000, which applyAndMaskAlpha
// makes opaque 0xFFFF0000.
void drawWithMasks(const ICONINFO& icon, int width, int height) {
  const size_t count = static_cast<size_t>(width) * height;
  drawInto(icon.hbmMask, width, height, 0, SRCCOPY);
  GdiFlush();
  const AndMask mask = readAndMask(surface.pixels, count);
  // A monochrome cursor keeps its XOR mask below its AND mask.
  if (icon.hbmColor)
    drawInto(icon.hbmColor, width, height, 0, SRCINVERT);
  else
    drawInto(icon.hbmMask, width, height, height, SRCINVERT);
  GdiFlush();
  applyAndMaskAlpha(surface.pixels, count, mask);
}

} // namespace

// Returns the previous reader, so a caller can put it back afterwards.
CursorInfoReader setCursorInfoReader(CursorInfoReader reader) { return cursorInfoReader.exchange(reader); }

bool captureCursor(CursorPicture& picture) {
  CURSORINFO cursor;
  if (!readCursorInfo(cursor)) {
    logLastError("GetCursorInfo");
    return false;
  }
  // A hidden cursor, or none at all, is not an error, so nothing is logged.
  if (!cursor.hCursor || !(cursor.flags & CURSOR_SHOWING)) return false;
  // The destructor deletes both icon bitmaps on every return below.
  IconBitmaps icon;
  if (!GetIconInfo(cursor.hCursor, &icon.info)) {
    logLastError("GetIconInfo");
    return false;
  }
  BITMAP mask{};
  if (!icon.info.hbmMask || !GetObjectA(icon.info.hbmMask, sizeof(mask), &mask)) {
    logLastError("GetObject");
    return false;
  }
  const int width = mask.bmWidth;
  // A monochrome mask holds the AND and XOR halves stacked, so a 32x64 mask is a 32x32 cursor.
  const int height = icon.info.hbmColor ? mask.bmHeight : mask.bmHeight / 2;
  if (width <= 0 || height <= 0) return false;

  // Held until the pixels are copied out, so no other capture can redraw or rebuild the surface in
  // between.
  std::lock_guard<std::mutex> guard(surfaceLock);
  if (!keepSurfaceSize(surface.size, width, height, destroySurface, [&] { return makeSurface(width, height); }))
    return false;
  if (!icon.info.hbmColor || !readOwnAlphaPicture(icon.info.hbmColor, width, height))
    drawWithMasks(icon.info, width, height);

  picture.width = width;
  picture.height = height;
  picture.hotSpotX = static_cast<int>(icon.info.xHotspot);
  picture.hotSpotY = static_cast<int>(icon.info.yHotspot);
  const auto* bytes = reinterpret_cast<const uint8_t*>(surface.pixels);
  // Four bytes per pixel, so a 32x32 cursor copies 4096 bytes.
  picture.bgra.assign(bytes, bytes + static_cast<size_t>(width) * height * 4);
  return true;
}

// The statics keep state for the whole process across calls. A failed read returns true only on
// the first failure in a row; the first success afterwards returns true without recording the
// handle, so the call after it compares with the handle seen before the failure.
bool cursorChangedSinceLastCall() {
  static bool seen = false;
  static uint32_t lastHandle = 0;
  static bool lastQueryFailed = false;

  CURSORINFO cursor;
  if (!readCursorInfo(cursor)) {
    const bool firstFailure = !lastQueryFailed;
    lastQueryFailed = true;
    return firstFailure;
  }
  if (lastQueryFailed) {
    lastQueryFailed = false;
    return true;
  }
  // Handles are compared by their low 32 bits, which is all a handle carries in either width.
  const auto handle = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(cursor.hCursor));
  // The first successful read sets seen, so it always reports a change.
  if (seen && handle == lastHandle) return false;
  seen = true;
  lastHandle = handle;
  return true;
}
