// The library's magnifier capture and overlay controller linked into the test program: the
// magnifier set up again after a clean-up (its window class registered already), its windows taken
// down when a later step of the set-up fails, and overlays following a change of the input desktop to
// a desktop the test creates (Wine's own input desktop never changes).
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "capture/magnifier_capture_win32.h"
#include "desktop/desktop_handles_win32.h"
#include "overlay/blanker_win32.h"
#include "screen_windows.h"

namespace {

struct ScopedFailure {
  explicit ScopedFailure(const char* entries) { SetEnvironmentVariableA("KX_MAG_FAIL", entries); }
  ~ScopedFailure() { SetEnvironmentVariableA("KX_MAG_FAIL", nullptr); }
};

template <typename Condition> bool waitFor(Condition condition, DWORD timeoutMs = 10000) {
  const DWORD start = GetTickCount();
  while (!condition()) {
    if (GetTickCount() - start > timeoutMs) return false;
    settle(20);
  }
  return true;
}

} // namespace

TEST(Magnifier, FailedSetUpLeavesNoWindowsAndASecondSetUpWorks) {
  for (const char* failing : {"MagSetImageScalingCallback", "MagInitialize"}) {
    {
      const ScopedFailure failure(failing);
      EXPECT_EQ(magnifierCapture(0, 0, 40, 30), 0) << failing;
      EXPECT_EQ(magnifierCapture(0, 0, 40, 30), 0) << "not retried before a clean-up";
    }
    EXPECT_TRUE(windowsOfClass("CorvaneHostWindowClass").empty()) << failing;
    cleanUpMagnifier();
  }
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(magnifierCapture(10, 20, 40, 30), 1) << "round " << round;
    const CaptureBuffer picture = magnifierPicture();
    ASSERT_EQ(picture.width, 40);
    ASSERT_TRUE(picture.topDown);
    // Pixel (3, 2) of the picture is screen (13, 22), read after the API's buffer was overwritten.
    const uint8_t* pixel = picture.bits + 2 * picture.stride + 3 * 4;
    EXPECT_EQ(pixel[0], 13);
    EXPECT_EQ(pixel[1], 22);
    cleanUpMagnifier();
    EXPECT_TRUE(windowsOfClass("CorvaneHostWindowClass").empty());
  }
}

namespace {

// The desktop that counts as the input desktop for the controller under test.
std::atomic<const char*> inputDesktop{"Default"};

HDESK openTestInput(DWORD access) { return OpenDesktopA(inputDesktop.load(), 0, FALSE, access); }

} // namespace

TEST(OverlayDesktops, OverlayFollowsTheInputDesktopAndDisableEndsEveryOne) {
  const std::string name = "KxSecure" + std::to_string(GetCurrentProcessId());
  const OwnedDesktop secure(CreateDesktopA(name.c_str(), nullptr, nullptr, 0, GENERIC_ALL, nullptr));
  ASSERT_TRUE(secure);
  const OwnedDesktop home(OpenDesktopA("Default", 0, FALSE, GENERIC_ALL));
  // The controller's detection thread runs for the rest of the process: it is never destroyed.
  BlankController& controller = *makeWindowsBlanker(openTestInput).release();
  const int threadsBefore = threadCount();

  enableBlanking(controller, nullptr);
  ASSERT_TRUE(waitFor([&] { return windowsOfClass("corvaneblankscreen", 0, home.get()).size() == 1; }));
  tickBlankChecker(controller);

  inputDesktop = name.c_str();
  tickBlankChecker(controller);
  EXPECT_TRUE(waitFor([&] { return windowsOfClass("corvaneblankscreen", 0, secure.get()).size() == 1; }))
      << "no overlay on the new input desktop";
  EXPECT_TRUE(waitFor([&] { return windowsOfClass("corvaneblankscreen", 0, home.get()).empty(); }))
      << "the overlay on the old desktop was left behind";

  disableBlanking(controller);
  EXPECT_TRUE(waitFor([&] {
    return windowsOfClass("corvaneblankscreen", 0, secure.get()).empty() &&
           windowsOfClass("corvaneblankscreen", 0, home.get()).empty();
  }));
  EXPECT_TRUE(waitFor([&] { return threadCount() == threadsBefore + 1; }))
      << threadCount() - threadsBefore << " threads more than before: only the detection thread may stay";
}
