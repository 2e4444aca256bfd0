// The physical virtual desktop from display configuration records.
#include <gtest/gtest.h>

#include <vector>

#include "geometry/virtual_desktop.h"

namespace {

// Builds a source mode, the only kind whose position and size count toward the desktop.
DisplayConfigMode source(uint32_t adapter, uint32_t id, int32_t x, int32_t y, uint32_t width, uint32_t height) {
  DisplayConfigMode mode;
  mode.isSource = true;
  mode.adapterLow = adapter;
  mode.id = id;
  mode.x = x;
  mode.y = y;
  mode.width = width;
  mode.height = height;
  return mode;
}

// A target mode carries no position; its fields must not count.
DisplayConfigMode target(uint32_t adapter, uint32_t id) {
  DisplayConfigMode mode;
  mode.adapterLow = adapter;
  mode.id = id;
  // Far-off values that would show up in the result if target fields were counted.
  mode.x = 99999;
  mode.width = 99999;
  return mode;
}

DisplayConfigPath path(uint32_t adapter, uint32_t sourceId, uint32_t rotation) {
  // The last field is the rotation: 1 is unturned, 2 is 90 degrees, 3 is 180 degrees, 4 is 270
  // degrees.
  return {adapter, 0, sourceId, rotation};
}

} // namespace

TEST(VirtualDesktop, UnionOfTheActiveSources) {
  struct Case {
    const char* name;
    std::vector<DisplayConfigMode> modes;
    std::vector<DisplayConfigPath> paths;
    DesktopRect expected;
  };
  // For example, in the 90-degree case the second source at x 1920 becomes 1080 wide and 1920
  // tall, so the right edge is 3000 and the bottom is 1920. In the left-secondary case, the top is
  // the smaller of 0 and 56, and both bottoms are 1080.
  const std::vector<Case> cases = {
      {"one monitor", {source(1, 0, 0, 0, 1280, 1024)}, {path(1, 0, 1)}, {0, 0, 1280, 1024}},
      {"two side by side",
       {source(1, 0, 0, 0, 1920, 1080), target(1, 10), source(1, 1, 1920, 0, 1920, 1080), target(1, 11)},
       {path(1, 0, 1), path(1, 1, 1)},
       {0, 0, 3840, 1080}},
      {"secondary left of the primary",
       {source(1, 0, 0, 0, 1920, 1080), source(1, 1, -1280, 56, 1280, 1024)},
       {path(1, 0, 1), path(1, 1, 1)},
       {-1280, 0, 1920, 1080}},
      {"secondary turned by 90 degrees",
       {source(1, 0, 0, 0, 1920, 1080), source(1, 1, 1920, 0, 1920, 1080)},
       {path(1, 0, 1), path(1, 1, 2)},
       {0, 0, 3000, 1920}},
      {"turned by 270 degrees", {source(1, 0, 0, 0, 1920, 1080)}, {path(1, 0, 4)}, {0, 0, 1080, 1920}},
      {"upside down keeps its extent", {source(1, 0, 0, 0, 1920, 1080)}, {path(1, 0, 3)}, {0, 0, 1920, 1080}},
      {"no path for the source counts as unturned", {source(1, 0, 0, 0, 1920, 1080)}, {}, {0, 0, 1920, 1080}},
      {"same source id on another adapter is another source",
       {source(1, 0, 0, 0, 1920, 1080), source(2, 0, 1920, 0, 1920, 1080)},
       {path(2, 0, 2), path(1, 0, 1)},
       {0, 0, 3000, 1920}},
      {"a target mode first does not pull in the origin",
       {target(1, 10), source(1, 0, 1920, 0, 1280, 1024)},
       {path(1, 0, 1)},
       {1920, 0, 3200, 1024}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DesktopRect rect;
    // Each case has a source mode, so the function must succeed.
    ASSERT_TRUE(virtualDesktopOf(c.modes, c.paths, rect));
    EXPECT_EQ(rect, c.expected) << rect.left << " " << rect.top << " " << rect.right << " " << rect.bottom;
  }
}

TEST(VirtualDesktop, NoSourceModeLeavesItToTheSystemMetrics) {
  DesktopRect rect;
  // With no source mode the function fails, even when a path is given, and the desktop is left to
  // the system metrics.
  EXPECT_FALSE(virtualDesktopOf({}, {}, rect));
  EXPECT_FALSE(virtualDesktopOf({target(1, 10)}, {path(1, 0, 1)}, rect));
}
