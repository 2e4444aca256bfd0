#include "splash/image_splash_win32.h"

#include <cstring>
#include <string>
#include <vector>

#include "log/launcher_log.h"
#include "splash/gdiplus_owners_win32.h"
#include "splash/splash_layout.h"
#include "splash/splash_tiles.h"
#include "splash/splash_window_win32.h"
#include "threads/wait_lock.h"

namespace {

constexpr UINT kApplyProgressMessage = WM_APP + 1;
constexpr UINT_PTR kMarqueeTimer = 100;

// One per process. The lock guards everything below it: the progress comes from any thread, the
// picture from the start-up thread, the paint from the splash thread.
struct ImageSplash {
  WaitLock lock;
  GdipBitmapOwner picture;
  GdipBitmapOwner backBuffer;
  int border = 0;       // for the next back buffer
  int bufferBorder = 0; // the one the back buffer was made for, which the window and paint follow
  int progress = kNoProgress;
  DWORD marqueeStart = 0; // tick count when the stripes started to move
  HWND window = nullptr;
  SplashSize framed;                // W x H of the window's picture part
  Gdiplus::GpBitmap* tiles[3] = {}; // owned by the splash thread, by StripTile
  bool applyPending = false;        // one progress message in the queue is enough
  bool marqueeRunning = false;      // the splash thread's own: the animation timer is set
  SplashThread thread;
  // The picture's pixels while GDI+ is shut down, so the picture lives on for the process.
  std::vector<uint32_t> keptPixels;
  SplashSize keptSize;
};

ImageSplash& splash() {
  static ImageSplash state;
  return state;
}

std::wstring widened(const char* text) {
  const int size = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  std::wstring wide(size > 0 ? size : 1, L'\0');
  if (size > 0) MultiByteToWideChar(CP_ACP, 0, text, -1, &wide[0], size);
  return wide;
}

SplashSize pictureSize(Gdiplus::GpBitmap* picture) {
  UINT width = 0, height = 0;
  gdip::GdipGetImageWidth(picture, &width);
  gdip::GdipGetImageHeight(picture, &height);
  return {static_cast<int>(width), static_cast<int>(height)};
}

// A copy in memory of our own: the loaded bitmap keeps its file open for as long as it lives.
GdipBitmapOwner copyOf(Gdiplus::GpBitmap* source) {
  const SplashSize size = pictureSize(source);
  GdipBitmapOwner copy = makeArgbBitmap(size.width, size.height);
  Gdiplus::GpGraphics* g = nullptr;
  if (!copy || gdip::GdipGetImageGraphicsContext(copy.get(), &g) != Gdiplus::Ok) return nullptr;
  GdipGraphicsOwner graphics(g);
  gdip::GdipSetCompositingMode(g, Gdiplus::CompositingModeSourceCopy); // alpha copied, not blended
  gdip::GdipDrawImageRectI(g, source, 0, 0, size.width, size.height);
  return copy;
}

GdipBitmapOwner bitmapFromPixels(const std::vector<uint32_t>& argb, SplashSize size) {
  // Wrapped without a copy only for the moment of copying it into a bitmap that owns its pixels.
  Gdiplus::GpBitmap* view = nullptr;
  gdip::GdipCreateBitmapFromScan0(size.width, size.height, size.width * 4, PixelFormat32bppARGB,
                                  reinterpret_cast<BYTE*>(const_cast<uint32_t*>(argb.data())), &view);
  GdipBitmapOwner viewOwner(view);
  return view ? copyOf(view) : nullptr;
}

std::vector<uint32_t> pixelsOf(Gdiplus::GpBitmap* bitmap, SplashSize size) {
  std::vector<uint32_t> argb(static_cast<size_t>(size.width) * size.height);
  const Gdiplus::Rect all(0, 0, size.width, size.height);
  Gdiplus::BitmapData data = {};
  if (gdip::GdipBitmapLockBits(bitmap, &all, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &data) != Gdiplus::Ok) {
    return {};
  }
  for (int y = 0; y < size.height; ++y) {
    const BYTE* row = static_cast<const BYTE*>(data.Scan0) + static_cast<ptrdiff_t>(y) * data.Stride;
    std::memcpy(&argb[static_cast<size_t>(y) * size.width], row, static_cast<size_t>(size.width) * 4);
  }
  gdip::GdipBitmapUnlockBits(bitmap, &data);
  return argb;
}

GdipBitmapOwner tileBitmap(StripTile tile) {
  const TilePixels& pixels = stripTilePixels(tile);
  return bitmapFromPixels(pixels.argb, {pixels.width, pixels.height});
}

// With the lock held: the back buffer for the picture framed by the border.
void makeBackBufferLocked(ImageSplash& s, int border) {
  const SplashSize picture = pictureSize(s.picture.get());
  const SplashSize framed = framedPictureSize(picture.width, picture.height, border);
  s.backBuffer = makeArgbBitmap(framed.width, framed.height + kProgressStripHeight);
  s.bufferBorder = border;
}

// With the lock held: the picture kept over a GDI+ shutdown comes back once GDI+ runs again.
void restorePictureLocked(ImageSplash& s) {
  if (s.picture || s.keptPixels.empty() || !isGdiplusRunning()) return;
  s.picture = bitmapFromPixels(s.keptPixels, s.keptSize);
  if (s.picture) makeBackBufferLocked(s, s.bufferBorder);
}

// Draws the whole window into the back buffer and copies it to the window in one step. Called on
// the splash thread with the lock held.
void paintLocked(ImageSplash& s, HWND window) {
  if (!s.backBuffer || !s.picture) return;
  const SplashSize picture = pictureSize(s.picture.get());
  const SplashSize buffer = pictureSize(s.backBuffer.get());
  const SplashSize framed = framedPictureSize(picture.width, picture.height, s.bufferBorder);

  Gdiplus::GpGraphics* g = nullptr;
  if (gdip::GdipGetImageGraphicsContext(s.backBuffer.get(), &g) != Gdiplus::Ok) return;
  GdipGraphicsOwner graphics(g);
  gdip::GdipSetInterpolationMode(g, Gdiplus::InterpolationModeNearestNeighbor);

  Gdiplus::GpSolidFill* white = nullptr;
  gdip::GdipCreateSolidFill(0xffffffff, &white);
  GdipBrushOwner whiteOwner(white);
  // The whole buffer, strip included: a value that draws no strip still leaves a clean one.
  gdip::GdipFillRectangleI(g, white, 0, 0, buffer.width, buffer.height);
  if (s.bufferBorder > 0) {
    Gdiplus::GpPen* pen = nullptr;
    gdip::GdipCreatePen1(0xffc8c8c8, 1.0f, Gdiplus::UnitPixel, &pen);
    GdipPenOwner penOwner(pen);
    gdip::GdipDrawRectangleI(g, pen, 0, 0, framed.width - 1, framed.height - 1);
  }
  gdip::GdipDrawImageRectI(g, s.picture.get(), s.bufferBorder, s.bufferBorder, picture.width, picture.height);

  // The clock moves the stripes, not the paints: progress reported every few milliseconds repaints
  // often but must not speed them up.
  const int marqueeOffset = s.progress == kMarqueeProgress ? marqueeOffsetAfter(GetTickCount() - s.marqueeStart) : 0;
  for (const TilePlacement& t : progressStripTiles(s.progress, framed.width, marqueeOffset)) {
    Gdiplus::GpBitmap* tile = s.tiles[static_cast<int>(t.tile)];
    if (tile) {
      gdip::GdipDrawImagePointRectI(g, tile, t.x, framed.height, t.sourceX, 0, t.width, kProgressStripHeight,
                                    Gdiplus::UnitPixel);
    }
  }

  Gdiplus::GpGraphics* onWindow = nullptr;
  if (gdip::GdipCreateFromHWND(window, &onWindow) == Gdiplus::Ok) {
    GdipGraphicsOwner windowGraphics(onWindow);
    gdip::GdipDrawImageRectI(onWindow, s.backBuffer.get(), 0, 0, buffer.width, buffer.height);
  }
}

void paint(HWND window) {
  ImageSplash& s = splash();
  {
    WaitLockHold hold(s.lock);
    paintLocked(s, window);
  }
  ValidateRect(window, nullptr);
}

// On the splash thread: the latest progress value sizes the window, runs or stops the animation
// and repaints.
void applyProgress(HWND window) {
  ImageSplash& s = splash();
  int progress;
  SplashSize framed;
  {
    WaitLockHold hold(s.lock);
    s.applyPending = false;
    progress = s.progress;
    framed = s.framed;
  }
  RECT r;
  GetWindowRect(window, &r);
  const int height = splashWindowHeight(framed, progress);
  if (r.bottom - r.top != height) {
    SetWindowPos(window, nullptr, 0, 0, framed.width, height,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  }
  // The timer only repaints; a running one is left alone, since setting it again restarts its
  // interval and a caller reporting more often than that would keep it from ever firing.
  if (progress == kMarqueeProgress && !s.marqueeRunning) {
    {
      WaitLockHold hold(s.lock);
      s.marqueeStart = GetTickCount();
    }
    s.marqueeRunning = SetTimer(window, kMarqueeTimer, kMarqueeStepMs, nullptr) != 0;
  } else if (progress != kMarqueeProgress && s.marqueeRunning) {
    KillTimer(window, kMarqueeTimer);
    s.marqueeRunning = false;
  }
  paint(window);
}

DWORD WINAPI imageSplashThread(void* parameter) {
  SplashThread& record = *static_cast<SplashThread*>(parameter);
  ImageSplash& s = splash();
  SplashSize framed;
  int progress;
  {
    WaitLockHold hold(s.lock);
    if (!s.picture || !s.backBuffer) return 0;
    const SplashSize picture = pictureSize(s.picture.get());
    framed = framedPictureSize(picture.width, picture.height, s.bufferBorder);
    progress = s.progress;
  }
  if (!registerSplashWindowClass()) return 0;

  // A progress set before the window existed (or while it was hidden) shows from the start.
  const int height = splashWindowHeight(framed, progress);
  const SplashPoint at = splashWindowPosition({framed.width, framed.height});
  HWND window = CreateWindowExA(WS_EX_TOOLWINDOW, kSplashWindowClass, "", WS_POPUP | WS_CLIPCHILDREN, at.x, at.y,
                                framed.width, height, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  if (!window) {
    logMessage("Unable to create SplashWnd\n");
    return 0;
  }
  GdipBitmapOwner tiles[] = {tileBitmap(StripTile::Done), tileBitmap(StripTile::Remaining),
                             tileBitmap(StripTile::Marquee)};
  {
    WaitLockHold hold(s.lock);
    s.window = window;
    s.framed = framed;
    for (int i = 0; i < 3; ++i) s.tiles[i] = tiles[i].get();
    s.applyPending = true;
  }
  ShowWindow(window, SW_SHOWNOACTIVATE);
  PostMessageA(window, kApplyProgressMessage, 0, 0);
  runSplashMessageLoop(record);

  // Nobody reaches the window or the tiles once they are forgotten here.
  {
    WaitLockHold hold(s.lock);
    s.window = nullptr;
    for (Gdiplus::GpBitmap*& tile : s.tiles) tile = nullptr;
    s.applyPending = false;
  }
  KillTimer(window, kMarqueeTimer);
  s.marqueeRunning = false;
  DestroyWindow(window);
  return 0;
}

} // namespace

LRESULT CALLBACK imageSplashWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
  case WM_PAINT:
    paint(window);
    return 0;
  case WM_TIMER:
    if (wParam == kMarqueeTimer) paint(window);
    return 0;
  case kApplyProgressMessage:
    applyProgress(window);
    return 0;
  default:
    return DefWindowProcA(window, message, wParam, lParam);
  }
}

void setImageSplashBorderWidth(int border) {
  ImageSplash& s = splash();
  WaitLockHold hold(s.lock);
  s.border = border > 0 ? border : 0;
}

void setImageSplashPicture(const char* pngPath) {
  if (!isGdiplusRunning() || !pngPath) return;
  Gdiplus::GpBitmap* loaded = nullptr;
  if (gdip::GdipCreateBitmapFromFile(widened(pngPath).c_str(), &loaded) != Gdiplus::Ok) return;
  GdipBitmapOwner loadedOwner(loaded);
  ImageSplash& s = splash();
  WaitLockHold hold(s.lock);
  restorePictureLocked(s);
  if (!s.picture) s.picture = copyOf(loaded);
  if (s.picture) makeBackBufferLocked(s, s.border);
}

void showImageSplash() {
  ImageSplash& s = splash();
  {
    // Shown again after the graphics ended: GDI+ comes back for the picture kept meanwhile.
    WaitLockHold hold(s.lock);
    if (!s.keptPixels.empty() && !isGdiplusRunning()) startGdiplus();
    restorePictureLocked(s);
  }
  startSplashThread(s.thread, imageSplashThread);
}

void hideImageSplash() { stopSplashThread(splash().thread); }

void setImageSplashProgress(int value) {
  ImageSplash& s = splash();
  WaitLockHold hold(s.lock);
  s.progress = value;
  if (s.window && !s.applyPending) {
    s.applyPending = PostMessageA(s.window, kApplyProgressMessage, 0, 0) != FALSE;
  }
}

void releaseImageSplashPictures() {
  ImageSplash& s = splash();
  WaitLockHold hold(s.lock);
  if (s.picture) {
    s.keptSize = pictureSize(s.picture.get());
    s.keptPixels = pixelsOf(s.picture.get(), s.keptSize);
  }
  s.backBuffer.reset();
  s.picture.reset();
}
