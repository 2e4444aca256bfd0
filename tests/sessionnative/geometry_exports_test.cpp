// The geometry exports of the built library against what other Windows functions report: the
// logical desktop is the union of the monitors as this process sees them, the physical one the
// union of the adapters' current display settings (under Wine without RandR, as in the two-screen
// run, only the primary adapter has readable settings). With KX_EXPECT_MONITORS set, the monitor
// count is checked too.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "session_exports.h"
#include "wine_process.h"

namespace {

BOOL CALLBACK addMonitor(HMONITOR, HDC, LPRECT rect, LPARAM context) {
  reinterpret_cast<std::vector<RECT>*>(context)->push_back(*rect);
  return TRUE;
}

std::vector<RECT> monitors() {
  std::vector<RECT> rects;
  EnumDisplayMonitors(nullptr, nullptr, addMonitor, reinterpret_cast<LPARAM>(&rects));
  return rects;
}

std::vector<RECT> adapterSettings() {
  std::vector<RECT> rects;
  DISPLAY_DEVICEA device{};
  device.cb = sizeof(device);
  for (DWORD i = 0; EnumDisplayDevicesA(nullptr, i, &device, 0); ++i, device.cb = sizeof(device)) {
    DEVMODEA mode{};
    mode.dmSize = sizeof(mode);
    if (!(device.StateFlags & DISPLAY_DEVICE_ATTACHED_TO_DESKTOP) ||
        !EnumDisplaySettingsA(device.DeviceName, ENUM_CURRENT_SETTINGS, &mode))
      continue;
    rects.push_back({mode.dmPosition.x, mode.dmPosition.y, static_cast<LONG>(mode.dmPosition.x + mode.dmPelsWidth),
                     static_cast<LONG>(mode.dmPosition.y + mode.dmPelsHeight)});
  }
  return rects;
}

// UnionRect leaves out empty rectangles.
RECT unionOf(const std::vector<RECT>& rects) {
  RECT all{};
  for (const RECT& r : rects) UnionRect(&all, &all, &r);
  return all;
}

} // namespace

TEST(GeometryExports, DesktopsCoverEveryMonitor) {
  const SessionLibrary library(windowsPathOf(KX_SESSION_DLL));
  ASSERT_TRUE(library.loaded());
  const std::vector<RECT> screens = monitors();
  ASSERT_FALSE(screens.empty());
  if (const char* expected = std::getenv("KX_EXPECT_MONITORS")) {
    ASSERT_EQ(screens.size(), static_cast<size_t>(std::atoi(expected)));
  }
  const RECT logical = unionOf(screens);
  const RECT physical = unionOf(adapterSettings());
  ASSERT_FALSE(IsRectEmpty(&physical));

  struct Export {
    const char* method;
    LONG expected;
  };
  for (const Export& e :
       {Export{"getLogicalDesktopX", logical.left}, Export{"getLogicalDesktopY", logical.top},
        Export{"getLogicalDesktopW", logical.right - logical.left},
        Export{"getLogicalDesktopH", logical.bottom - logical.top}, Export{"getVirtualDesktopX", physical.left},
        Export{"getVirtualDesktopY", physical.top}, Export{"getVirtualDesktopW", physical.right - physical.left},
        Export{"getVirtualDesktopH", physical.bottom - physical.top}}) {
    const auto get = library.nativeUtils<jint>(e.method);
    ASSERT_NE(get, nullptr) << e.method;
    EXPECT_EQ(get(nullptr, nullptr), e.expected) << e.method;
  }
}
