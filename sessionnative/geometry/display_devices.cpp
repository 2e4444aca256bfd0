/*
 * Joins each adapter with the monitor-table entry of the same device name, in adapter order.
 */
#include "geometry/display_devices.h"

std::vector<MonitorSize> monitorSizesOf(const std::vector<DesktopAdapter>& adapters,
                                        const std::vector<MonitorTableEntry>& table) {
  std::vector<MonitorSize> sizes;
  for (const DesktopAdapter& adapter : adapters) {
    // Stops at kMaxMonitors entries; later adapters are not looked at.
    if (sizes.size() == kMaxMonitors) break;
    if (!adapter.hasMonitor || !adapter.settingsRead) continue;
    MonitorSize size;
    size.adapter = adapter.index;
    size.bounds = adapter.physical;
    // Physical bounds stand in until a matching entry replaces them: an adapter with no entry of
    // its name keeps its physical rectangle in both fields.
    size.logicalBounds = adapter.physical;
    for (const MonitorTableEntry& entry : table)
      if (entry.deviceName == adapter.name) {
        size.logicalBounds = entry.rect;
        break;
      }
    size.monitorName = adapter.monitorName;
    size.adapterName = adapter.name;
    sizes.push_back(size);
  }
  return sizes;
}
