// The per-monitor list that getMonitorSizes hands to Java, from the system's records.
#include <gtest/gtest.h>

#include "geometry/display_devices.h"

namespace {

// An adapter that passes every filter: it has a monitor, its settings were read, and its monitor
// name is the adapter name plus \Monitor0.
DesktopAdapter adapter(int index, const std::string& name, DesktopRect physical) {
  DesktopAdapter a;
  a.index = index;
  a.name = name;
  a.hasMonitor = true;
  a.monitorName = name + "\\Monitor0";
  a.settingsRead = true;
  a.physical = physical;
  return a;
}

} // namespace

TEST(MonitorSizes, LogicalBoundsComeFromTheMonitorNamedLikeTheAdapter) {
  const std::vector<DesktopAdapter> adapters = {adapter(0, "\\\\.\\DISPLAY1", {0, 0, 2880, 1620}),
                                                adapter(2, "\\\\.\\DISPLAY3", {2880, 0, 4160, 1024})};
  // The DISPLAY1 entry comes second and DISPLAY9 matches no adapter, so the lookup must go by
  // name, not position.
  const std::vector<MonitorTableEntry> table = {{{1920, 0, 3200, 1024}, "\\\\.\\DISPLAY9"},
                                                {{0, 0, 1920, 1080}, "\\\\.\\DISPLAY1"}};
  const auto sizes = monitorSizesOf(adapters, table);
  ASSERT_EQ(sizes.size(), 2u);
  EXPECT_EQ(sizes[0].adapter, 0);
  EXPECT_EQ(sizes[0].bounds, (DesktopRect{0, 0, 2880, 1620}));
  // Physical 2880 x 1620 comes from the adapter; logical 1920 x 1080 comes from the table entry of
  // the same name.
  EXPECT_EQ(sizes[0].logicalBounds, (DesktopRect{0, 0, 1920, 1080}));
  EXPECT_EQ(sizes[0].adapterName, "\\\\.\\DISPLAY1");
  EXPECT_EQ(sizes[0].monitorName, "\\\\.\\DISPLAY1\\Monitor0");
  EXPECT_EQ(sizes[1].adapter, 2);
  EXPECT_EQ(sizes[1].logicalBounds, sizes[1].bounds) << "no monitor of that name: the physical rectangle";
}

TEST(MonitorSizes, AdaptersWithoutActiveMonitorOrSettingsAreLeftOut) {
  DesktopAdapter noMonitor = adapter(0, "\\\\.\\DISPLAY1", {0, 0, 800, 600});
  noMonitor.hasMonitor = false;
  DesktopAdapter noSettings = adapter(1, "\\\\.\\DISPLAY2", {});
  noSettings.settingsRead = false;
  // The one kept entry reports adapter index 2, not its position 0 in the result.
  const auto sizes = monitorSizesOf({noMonitor, noSettings, adapter(2, "\\\\.\\DISPLAY3", {0, 0, 800, 600})}, {});
  ASSERT_EQ(sizes.size(), 1u);
  EXPECT_EQ(sizes[0].adapter, 2);
}

TEST(MonitorSizes, AtMostAHundredMonitors) {
  std::vector<DesktopAdapter> adapters;
  // 130 adapters go in, and the result is cut at kMaxMonitors.
  for (int i = 0; i < 130; ++i) adapters.push_back(adapter(i, "\\\\.\\DISPLAY" + std::to_string(i + 1), {0, 0, 1, 1}));
  EXPECT_EQ(monitorSizesOf(adapters, {}).size(), kMaxMonitors);
}
