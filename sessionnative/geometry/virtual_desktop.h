// The physical virtual desktop: the union of the active display sources, each sized as its target
// shows it (a source on a target turned by 90 or 270 degrees counts with width and height exchanged).
#pragma once

#include <cstdint>
#include <vector>

#include "geometry/desktop_rect.h"

// What the display configuration reports, reduced to what the union needs.
struct DisplayConfigMode {
  bool isSource = false;
  uint32_t adapterLow = 0;
  int32_t adapterHigh = 0;
  uint32_t id = 0;
  int32_t x = 0;
  int32_t y = 0;
  uint32_t width = 0;
  uint32_t height = 0;
};

struct DisplayConfigPath {
  uint32_t sourceAdapterLow = 0;
  int32_t sourceAdapterHigh = 0;
  uint32_t sourceId = 0;
  uint32_t targetRotation = 1; // 1 identity, 2 turned 90 degrees, 3 180, 4 270
};

// False when no mode is a source mode (the caller then falls back on the system metrics).
bool virtualDesktopOf(const std::vector<DisplayConfigMode>& modes, const std::vector<DisplayConfigPath>& paths,
                      DesktopRect& out);

// The library's cached rectangle, refreshed when older than 5 seconds (Windows builds only).
DesktopRect virtualDesktop();

// SM_XVIRTUALSCREEN and friends as the system reports them to this process.
DesktopRect logicalDesktop();
