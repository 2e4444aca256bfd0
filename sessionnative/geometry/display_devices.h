// Display adapters and monitors as the system enumerates them, and the per-monitor list that
// getMonitorSizes hands to Java.
#pragma once

#include <string>
#include <vector>

#include "geometry/desktop_rect.h"

// At most this many monitors are reported; further ones are ignored.
constexpr size_t kMaxMonitors = 100;

// A monitor as the monitor-information query reports it to this process (logical coordinates).
struct MonitorTableEntry {
  DesktopRect rect;
  std::string deviceName; // "\\.\DISPLAY1"
};

// An adapter attached to the desktop (mirroring drivers left out) and its first active monitor.
struct DesktopAdapter {
  int index = 0; // in the display-device enumeration
  std::string name;
  std::string description;
  bool hasMonitor = false;
  std::string monitorName;
  std::string monitorDescription;
  bool settingsRead = false;
  DesktopRect physical; // position and size from the adapter's display settings
};

struct MonitorSize {
  int adapter = 0;
  DesktopRect bounds;
  DesktopRect logicalBounds;
  std::string monitorName;
  std::string adapterName;
};

// One entry per adapter that has an active monitor and readable settings; the logical rectangle is
// that of the table entry named like the adapter, else the physical one.
std::vector<MonitorSize> monitorSizesOf(const std::vector<DesktopAdapter>& adapters,
                                        const std::vector<MonitorTableEntry>& table);

// Windows builds: the system's view.
std::vector<MonitorTableEntry> monitorTable();
std::vector<DesktopAdapter> desktopAdapters();
