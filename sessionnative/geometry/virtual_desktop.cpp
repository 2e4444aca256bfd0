#include "geometry/virtual_desktop.h"

#include <algorithm>

namespace {

uint32_t rotationOf(const DisplayConfigMode& mode, const std::vector<DisplayConfigPath>& paths) {
  for (const DisplayConfigPath& path : paths)
    if (path.sourceAdapterLow == mode.adapterLow && path.sourceAdapterHigh == mode.adapterHigh &&
        path.sourceId == mode.id)
      return path.targetRotation;
  return 1;
}

} // namespace

bool virtualDesktopOf(const std::vector<DisplayConfigMode>& modes, const std::vector<DisplayConfigPath>& paths,
                      DesktopRect& out) {
  bool any = false;
  for (const DisplayConfigMode& mode : modes) {
    if (!mode.isSource) continue;
    const uint32_t rotation = rotationOf(mode, paths);
    const bool turned = rotation == 2 || rotation == 4;
    const int64_t across = turned ? mode.height : mode.width;
    const int64_t down = turned ? mode.width : mode.height;
    const DesktopRect extent{mode.x, mode.y, static_cast<int32_t>(mode.x + across),
                             static_cast<int32_t>(mode.y + down)};
    if (!any) {
      out = extent;
      any = true;
      continue;
    }
    out.left = std::min(out.left, extent.left);
    out.top = std::min(out.top, extent.top);
    out.right = std::max(out.right, extent.right);
    out.bottom = std::max(out.bottom, extent.bottom);
  }
  return any;
}
