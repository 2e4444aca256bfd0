// The splash window under Wine with a real display: its size, placement and pixels as they reach
// the screen, and its life when progress arrives from several threads.
#include <windows.h>

#include <commctrl.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "splash/splash_layout.h"
#include "splash/splash_screen.h"
#include "temp_folder.h"
#include "test_pictures.h"

namespace {

constexpr int kPictureWidth = 420;
constexpr int kPictureHeight = 240;

// The splash thread applies progress and paints on its own; give it and the X server a moment.
void settle() { Sleep(300); }

struct WindowSearch {
  const char* className;
  std::vector<HWND> found;
};

BOOL CALLBACK collectOurWindow(HWND window, LPARAM parameter) {
  auto& search = *reinterpret_cast<WindowSearch*>(parameter);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  char name[64] = {};
  GetClassNameA(window, name, sizeof(name));
  if (process == GetCurrentProcessId() && lstrcmpA(name, search.className) == 0 && IsWindowVisible(window)) {
    search.found.push_back(window);
  }
  return TRUE;
}

// Visible top-level windows of this process with the class name.
std::vector<HWND> ourWindows(const char* className) {
  WindowSearch search{className, {}};
  EnumWindows(collectOurWindow, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND theSplashWindow() {
  const std::vector<HWND> windows = ourWindows("OmmelSplashWindow");
  return windows.size() == 1 ? windows[0] : nullptr;
}

RECT rectOf(HWND window) {
  RECT r = {};
  GetWindowRect(window, &r);
  return r;
}

Pixels captureWindow(HWND window) {
  const RECT r = rectOf(window);
  return captureScreen(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

uint32_t rgb(uint32_t argb) { return argb & 0xffffff; }
int red(uint32_t p) { return (p >> 16) & 0xff; }
int green(uint32_t p) { return (p >> 8) & 0xff; }
int blue(uint32_t p) { return p & 0xff; }
bool isDoneBlue(uint32_t p) { return blue(p) > red(p) + 40; }
bool isRemainingGrey(uint32_t p) {
  const int spread = std::max({red(p), green(p), blue(p)}) - std::min({red(p), green(p), blue(p)});
  return spread < 12 && red(p) < 0xe0;
}
bool closeColour(uint32_t a, uint32_t b) {
  return std::abs(red(a) - red(b)) <= 2 && std::abs(green(a) - green(b)) <= 2 && std::abs(blue(a) - blue(b)) <= 2;
}

class SplashScreen : public testing::Test {
protected:
  void SetUp() override {
    splashUseImageVariant(true);
    initSplashGraphics();
    picturePath_ = scratch_.launcherPath("nativesplash.png");
    ASSERT_TRUE(writeSplashPicture(picturePath_, kPictureWidth, kPictureHeight));
    picture_ = readPicture(picturePath_);
    ASSERT_EQ(picture_.width, kPictureWidth);
    setSplashProgress(kNoProgress); // the value outlives a hidden splash; start every case without a strip
  }
  void TearDown() override {
    endSplashGraphics();
    setSplashBorderWidth(0);
    EXPECT_EQ(ourWindows("OmmelSplashWindow").size(), 0u) << "the splash outlived hideSplash";
  }

  // Shows the picture splash with a frame of border pixels and returns its window.
  HWND show(int border) {
    setSplashBorderWidth(border);
    setSplashImage(picturePath_.c_str());
    showSplash();
    settle();
    return theSplashWindow();
  }

  HWND showWithProgress(int border, int progress) {
    HWND window = show(border);
    setSplashProgress(progress);
    settle();
    return window;
  }

  TempFolder scratch_;
  std::string picturePath_;
  Pixels picture_;
};

TEST_F(SplashScreen, WindowIsTheFramedPictureAndGrowsByTheStripOnceProgressIsSet) {
  for (const int border : {0, 6}) {
    SCOPED_TRACE(testing::Message() << "border " << border);
    HWND window = show(border);
    ASSERT_NE(window, nullptr);
    const int w = kPictureWidth + 2 * border, h = kPictureHeight + 2 * border;
    RECT r = rectOf(window);
    EXPECT_EQ(r.right - r.left, w);
    EXPECT_EQ(r.bottom - r.top, h);
    // Centred on the monitor under the mouse (Xvfb has one).
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof(monitor);
    POINT cursor;
    GetCursorPos(&cursor);
    GetMonitorInfoA(MonitorFromPoint(cursor, MONITOR_DEFAULTTONEAREST), &monitor);
    EXPECT_EQ(r.left, (monitor.rcMonitor.left + monitor.rcMonitor.right - w) / 2);
    EXPECT_EQ(r.top, (monitor.rcMonitor.top + monitor.rcMonitor.bottom - h) / 2);

    for (const int value : {0, -1, 100, kNoProgress, 50}) {
      setSplashProgress(value);
      settle();
      r = rectOf(window);
      EXPECT_EQ(r.right - r.left, w) << value;
      EXPECT_EQ(r.bottom - r.top, value == kNoProgress ? h : h + kProgressStripHeight) << value;
      EXPECT_EQ(r.top, (monitor.rcMonitor.top + monitor.rcMonitor.bottom - h) / 2) << "the window keeps its place";
    }
    endSplashGraphics();
    initSplashGraphics();
    setSplashProgress(kNoProgress);
  }
}

TEST_F(SplashScreen, StripShowsDoneAndRemainingTilesSplitAtTheValue) {
  const int border = 3, w = kPictureWidth + 2 * border, h = kPictureHeight + 2 * border;
  HWND window = show(border);
  ASSERT_NE(window, nullptr);
  for (const int value : {0, 50, 100, 37}) {
    SCOPED_TRACE(testing::Message() << value << "%");
    setSplashProgress(value);
    settle();
    const Pixels shot = captureWindow(window);
    ASSERT_EQ(shot.height, h + kProgressStripHeight);
    const int boundary = w * value / 100; // W for 100 as well
    int wrong = 0;
    for (int y = h; y < h + kProgressStripHeight; ++y) {
      for (int x = 0; x < w; ++x) {
        const uint32_t p = shot.at(x, y);
        const bool ok = x < boundary ? isDoneBlue(p) : isRemainingGrey(p);
        if (!ok && wrong++ < 5) ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex << rgb(p);
      }
    }
    EXPECT_EQ(wrong, 0);
    if (value == 50) {
      std::filesystem::create_directories(KX_ARTEFACTS_DIR);
      EXPECT_TRUE(writePng(std::string(KX_ARTEFACTS_DIR) + "/splash_50_percent.png", shot));
    }
  }
}

TEST_F(SplashScreen, FrameIsAGreyOutlineOnlyWithABorder) {
  for (const int border : {0, 1, 5}) {
    SCOPED_TRACE(testing::Message() << "border " << border);
    const int w = kPictureWidth + 2 * border, h = kPictureHeight + 2 * border;
    HWND window = show(border);
    ASSERT_NE(window, nullptr);
    const Pixels shot = captureWindow(window);
    ASSERT_EQ(shot.width, w);
    ASSERT_EQ(shot.height, h);
    // The picture lands unscaled at (b, b).
    for (const POINT at : {POINT{0, 0}, POINT{kPictureWidth - 1, kPictureHeight - 1}, POINT{kPictureWidth / 2, 7}}) {
      EXPECT_TRUE(closeColour(shot.at(border + at.x, border + at.y), picture_.at(at.x, at.y)))
          << at.x << "," << at.y << ": " << std::hex << rgb(shot.at(border + at.x, border + at.y)) << " instead of "
          << rgb(picture_.at(at.x, at.y));
    }
    if (border > 0) {
      for (const POINT at : {POINT{0, 0}, POINT{w - 1, 0}, POINT{0, h - 1}, POINT{w - 1, h - 1}, POINT{w / 2, 0},
                             POINT{0, h / 2}, POINT{w - 1, h / 2}, POINT{w / 2, h - 1}}) {
        EXPECT_EQ(rgb(shot.at(at.x, at.y)), 0xc8c8c8u) << at.x << "," << at.y;
      }
      if (border > 1) {
        EXPECT_EQ(rgb(shot.at(1, 1)), 0xffffffu) << "inside the outline is white";
      }
    }
    endSplashGraphics();
    initSplashGraphics();
  }
}

TEST_F(SplashScreen, MarqueeStripesMove) {
  const int border = 2, w = kPictureWidth + 2 * border, h = kPictureHeight + 2 * border;
  HWND window = showWithProgress(border, kMarqueeProgress);
  ASSERT_NE(window, nullptr);
  const Pixels first = captureWindow(window);
  ASSERT_EQ(first.height, h + kProgressStripHeight);
  int blueInStrip = 0;
  for (int x = 0; x < w; ++x) blueInStrip += isDoneBlue(first.at(x, h + 9)) ? 1 : 0;
  EXPECT_EQ(blueInStrip, w) << "the marquee fills the strip";
  // Timer messages wait while the machine is busy, and a shift of a whole period looks still, so the
  // strip is watched for a while rather than compared once.
  Pixels second = first;
  int changed = 0;
  for (int tries = 0; tries < 50 && changed <= w / 4; ++tries) {
    Sleep(40);
    second = captureWindow(window);
    changed = 0;
    for (int x = 0; x < w; ++x) changed += rgb(first.at(x, h + 9)) != rgb(second.at(x, h + 9)) ? 1 : 0;
  }
  EXPECT_GT(changed, w / 4) << "the stripes did not move";
  // The picture part stays still.
  for (int x = 0; x < w; x += 7) ASSERT_EQ(first.at(x, h / 2), second.at(x, h / 2));

  // A determinate value stops the animation.
  setSplashProgress(30);
  settle();
  const Pixels stopped = captureWindow(window);
  Sleep(120);
  const Pixels later = captureWindow(window);
  EXPECT_EQ(stopped.argb, later.argb);
}

// How far the stripes moved from one strip row to a later one: the shift s (0 to 9 pixels) for which
// later[x] equals earlier[x - s] all along the row; -1 when none does (a row caught mid-paint).
int stripeShift(const std::vector<uint32_t>& earlier, const std::vector<uint32_t>& later) {
  for (int shift = 0; shift < kMarqueePeriod; ++shift) {
    bool matches = true;
    for (size_t x = kMarqueePeriod; x < later.size() && matches; ++x)
      matches = rgb(later[x]) == rgb(earlier[x - shift]);
    if (matches) return shift;
  }
  return -1;
}

// A download reports progress once per 32 KB read, far more often than every 30 ms: the stripes
// still move one step per 30 ms.
TEST_F(SplashScreen, MarqueeKeepsItsPaceHoweverOftenProgressArrives) {
  // A small picture paints in no time, so paints can come much faster than steps.
  picturePath_ = scratch_.launcherPath("small.png");
  ASSERT_TRUE(writeSplashPicture(picturePath_, 80, 8));
  HWND window = showWithProgress(0, kMarqueeProgress);
  ASSERT_NE(window, nullptr);
  const RECT r = rectOf(window);
  const auto stripRow = [&] {
    return captureScreen(r.left, r.bottom - kProgressStripHeight + 9, r.right - r.left, 1).argb;
  };
  std::atomic<bool> stop{false};
  std::thread reporter([&] {
    while (!stop) {
      SetProgress(kMarqueeProgress);
      SwitchToThread();
    }
  });
  using Clock = std::chrono::steady_clock;
  std::vector<uint32_t> previous = stripRow();
  const Clock::time_point start = Clock::now();
  int moved = 0, samples = 0;
  while (Clock::now() - start < std::chrono::milliseconds(600) || samples < 20) {
    Sleep(5);
    const std::vector<uint32_t> now = stripRow();
    const int shift = stripeShift(previous, now);
    if (shift < 0) continue;
    moved += shift;
    ++samples;
    previous = now;
  }
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  stop = true;
  reporter.join();
  // A sample sees at most the steps made since the one before (a step that wraps the period looks
  // like none), so the sum can only fall short of the steps the clock allows; the slack is for a
  // first sample that showed a paint a little older than the start.
  EXPECT_LE(moved, elapsed / 30 + 3) << samples << " samples in " << elapsed << " ms";
  EXPECT_GT(moved, 0) << "the stripes stood still";
}

TEST_F(SplashScreen, SecondShowMakesNoSecondWindow) {
  HWND window = show(0);
  ASSERT_NE(window, nullptr);
  showSplash();
  settle();
  const std::vector<HWND> windows = ourWindows("OmmelSplashWindow");
  ASSERT_EQ(windows.size(), 1u);
  EXPECT_EQ(windows[0], window);
  // Hiding more often than showing is harmless, and the splash comes back after it.
  hideSplash();
  hideSplash();
  EXPECT_EQ(ourWindows("OmmelSplashWindow").size(), 0u);
  showSplash();
  settle();
  EXPECT_EQ(ourWindows("OmmelSplashWindow").size(), 1u);
}

TEST_F(SplashScreen, SecondPictureKeepsTheFirstButTakesTheNewBorder) {
  const std::string other = scratch_.launcherPath("other.png");
  ASSERT_TRUE(writeSolidPicture(other, 200, 100, 0xffff0000));
  setSplashBorderWidth(0);
  setSplashImage(picturePath_.c_str());
  setSplashBorderWidth(4);
  setSplashImage(other.c_str());
  showSplash();
  settle();
  HWND window = theSplashWindow();
  ASSERT_NE(window, nullptr);
  const RECT r = rectOf(window);
  EXPECT_EQ(r.right - r.left, kPictureWidth + 8);
  EXPECT_EQ(r.bottom - r.top, kPictureHeight + 8);
  const Pixels shot = captureWindow(window);
  EXPECT_EQ(rgb(shot.at(0, 0)), 0xc8c8c8u);
  for (const POINT at : {POINT{10, 10}, POINT{150, 80}, POINT{kPictureWidth - 1, kPictureHeight - 1}}) {
    EXPECT_TRUE(closeColour(shot.at(4 + at.x, 4 + at.y), picture_.at(at.x, at.y)))
        << at.x << "," << at.y << ": " << std::hex << rgb(shot.at(4 + at.x, 4 + at.y));
  }
}

TEST_F(SplashScreen, ProgressSetWhileHiddenShowsWithTheWindow) {
  setSplashProgress(100);
  HWND window = show(0);
  ASSERT_NE(window, nullptr);
  const Pixels shot = captureWindow(window);
  ASSERT_EQ(shot.height, kPictureHeight + kProgressStripHeight);
  EXPECT_TRUE(isDoneBlue(shot.at(kPictureWidth - 2, kPictureHeight + 9)));
}

TEST_F(SplashScreen, ProgressFromFourThreadsWhileTheSplashStartsAndStops) {
  std::atomic<bool> stop{false};
  std::atomic<long> calls{0};
  std::vector<std::thread> reporters;
  for (int t = 0; t < 4; ++t) {
    reporters.emplace_back([&, t] {
      static const int kValues[] = {-1, 0, 17, 50, 100, kNoProgress, -1, 99};
      for (int i = t; !stop; ++i) {
        SetProgress(kValues[i % 8]);
        ++calls;
      }
    });
  }
  setSplashBorderWidth(2);
  setSplashImage(picturePath_.c_str());
  for (int round = 0; round < 6; ++round) {
    showSplash();
    Sleep(round * 20);
    hideSplash();
  }
  showSplash();
  Sleep(100);
  stop = true;
  for (std::thread& t : reporters) t.join();
  EXPECT_GT(calls.load(), 1000);

  // Still answering: the last value decides the size.
  setSplashProgress(kNoProgress);
  settle();
  HWND window = theSplashWindow();
  ASSERT_NE(window, nullptr);
  RECT r = rectOf(window);
  EXPECT_EQ(r.bottom - r.top, kPictureHeight + 4);
  setSplashProgress(60);
  settle();
  r = rectOf(window);
  EXPECT_EQ(r.bottom - r.top, kPictureHeight + 4 + kProgressStripHeight);
}

TEST_F(SplashScreen, PictureComesBackAfterTheGraphicsEnded) {
  HWND window = showWithProgress(2, 50);
  ASSERT_NE(window, nullptr);
  const Pixels before = captureWindow(window);
  endSplashGraphics();
  EXPECT_EQ(ourWindows("OmmelSplashWindow").size(), 0u);
  showSplash(); // no initSplashGraphics in between
  settle();
  window = theSplashWindow();
  ASSERT_NE(window, nullptr);
  const Pixels after = captureWindow(window);
  ASSERT_EQ(after.width, before.width);
  ASSERT_EQ(after.height, before.height);
  int different = 0;
  for (size_t i = 0; i < after.argb.size(); ++i) different += closeColour(after.argb[i], before.argb[i]) ? 0 : 1;
  EXPECT_EQ(different, 0);
}

TEST(PlainSplash, ProgressBarTakesTheValuesSetProgressGets) {
  splashUseImageVariant(false);
  SetProgress(25); // before the bar exists
  showSplash();
  settle();
  const std::vector<HWND> bars = ourWindows("msctls_progress32");
  ASSERT_EQ(bars.size(), 1u);
  const RECT r = rectOf(bars[0]);
  EXPECT_EQ(r.right - r.left, kPlainSplashWidth);
  EXPECT_EQ(r.bottom - r.top, kPlainSplashHeight);
  EXPECT_EQ(SendMessageA(bars[0], PBM_GETPOS, 0, 0), 25);
  SetProgress(70); // the downloads' call reaches the plain bar too
  settle();
  EXPECT_EQ(SendMessageA(bars[0], PBM_GETPOS, 0, 0), 70);
  setSplashProgress(90);
  settle();
  EXPECT_EQ(SendMessageA(bars[0], PBM_GETPOS, 0, 0), 90);
  endSplashGraphics();
  EXPECT_EQ(ourWindows("msctls_progress32").size(), 0u);
  splashUseImageVariant(true);
}

} // namespace
