/*
 * Reads the system's display state in two ways. The monitor enumeration gives logical rectangles
 * and device names. The display-device enumeration gives adapters, their monitors and their
 * current settings. Adapters are kept even without a monitor or settings, flagged so a later join
 * can leave them out.
 */
#include <windows.h>

#include "geometry/display_devices.h"

namespace {

static_assert(sizeof(DISPLAY_DEVICEA) == 424 && sizeof(DEVMODEA) == 156 && sizeof(MONITORINFOEXA) == 72,
              "display records of the system's layout");

BOOL CALLBACK addMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM context) {
  auto& table = *reinterpret_cast<std::vector<MonitorTableEntry>*>(context);
  // Returning FALSE ends the enumeration, so the table never grows past kMaxMonitors entries.
  if (table.size() == kMaxMonitors) return FALSE;
  MONITORINFOEXA info{};
  info.cbSize = sizeof(info);
  MonitorTableEntry entry; // a monitor whose information cannot be read still takes its place
  if (GetMonitorInfoA(monitor, &info)) {
    entry.rect = {info.rcMonitor.left, info.rcMonitor.top, info.rcMonitor.right, info.rcMonitor.bottom};
    entry.deviceName = info.szDevice;
  }
  table.push_back(entry);
  return TRUE;
}

bool displaySettingsOf(const char* adapterName, DesktopRect& out) {
  DEVMODEA mode{};
  mode.dmSize = sizeof(mode);
  // Current settings first, then those stored in the registry; false only when neither can be
  // read.
  if (!EnumDisplaySettingsA(adapterName, ENUM_CURRENT_SETTINGS, &mode) &&
      !EnumDisplaySettingsA(adapterName, ENUM_REGISTRY_SETTINGS, &mode))
    return false;
  // The right and bottom edges are position plus size: at x -1920 with width 1920, right is 0.
  out = {mode.dmPosition.x, mode.dmPosition.y, static_cast<int32_t>(mode.dmPosition.x + mode.dmPelsWidth),
         static_cast<int32_t>(mode.dmPosition.y + mode.dmPelsHeight)};
  return true;
}

} // namespace

std::vector<MonitorTableEntry> monitorTable() {
  std::vector<MonitorTableEntry> table;
  EnumDisplayMonitors(nullptr, nullptr, addMonitor, reinterpret_cast<LPARAM>(&table));
  return table;
}

std::vector<DesktopAdapter> desktopAdapters() {
  std::vector<DesktopAdapter> adapters;
  DISPLAY_DEVICEA device{};
  device.cb = sizeof(device);
  // cb is set again before each query so every call carries the record size.
  for (DWORD index = 0; EnumDisplayDevicesA(nullptr, index, &device, 0); ++index, device.cb = sizeof(device)) {
    if ((device.StateFlags & DISPLAY_DEVICE_MIRRORING_DRIVER) ||
        !(device.StateFlags & DISPLAY_DEVICE_ATTACHED_TO_DESKTOP))
      continue;
    DesktopAdapter adapter;
    adapter.index = static_cast<int>(index);
    adapter.name = device.DeviceName;
    adapter.description = device.DeviceString;
    DISPLAY_DEVICEA monitor{};
    monitor.cb = sizeof(monitor);
    // Passing the adapter's name lists its monitors; the first that is active or attached is taken
    // and the search stops.
    for (DWORD m = 0; EnumDisplayDevicesA(device.DeviceName, m, &monitor, 0); ++m, monitor.cb = sizeof(monitor)) {
      if (monitor.StateFlags & (DISPLAY_DEVICE_ACTIVE | DISPLAY_DEVICE_ATTACHED)) {
        adapter.hasMonitor = true;
        adapter.monitorName = monitor.DeviceName;
        adapter.monitorDescription = monitor.DeviceString;
        break;
      }
    }
    adapter.settingsRead = displaySettingsOf(device.DeviceName, adapter.physical);
    // Kept whether or not a monitor or settings were found.
    adapters.push_back(adapter);
  }
  return adapters;
}
