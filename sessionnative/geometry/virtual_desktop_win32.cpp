#include <windows.h>

#include <ctime>
#include <mutex>
#include <vector>

#include "frame/system_function_win32.h"
#include "geometry/virtual_desktop.h"

namespace {

static_assert(sizeof(DISPLAYCONFIG_PATH_INFO) == 72 && sizeof(DISPLAYCONFIG_MODE_INFO) == 64,
              "display configuration records of the system's layout");

using GetDisplayConfigBufferSizesFunction = LONG(WINAPI*)(UINT32, UINT32*, UINT32*);
using QueryDisplayConfigFunction = LONG(WINAPI*)(UINT32, UINT32*, DISPLAYCONFIG_PATH_INFO*, UINT32*,
                                                 DISPLAYCONFIG_MODE_INFO*, DISPLAYCONFIG_TOPOLOGY_ID*);

// The active display configuration (Windows 7 and later); false when it cannot be had.
bool activeDisplayConfig(std::vector<DisplayConfigMode>& modes, std::vector<DisplayConfigPath>& paths) {
  const auto bufferSizes = systemFunction<GetDisplayConfigBufferSizesFunction>("user32", "GetDisplayConfigBufferSizes");
  const auto query = systemFunction<QueryDisplayConfigFunction>("user32", "QueryDisplayConfig");
  if (!bufferSizes || !query) return false;
  UINT32 pathCount = 0;
  UINT32 modeCount = 0;
  if (bufferSizes(QDC_ALL_PATHS, &pathCount, &modeCount) != ERROR_SUCCESS) return false;
  std::vector<DISPLAYCONFIG_PATH_INFO> pathInfo(pathCount);
  std::vector<DISPLAYCONFIG_MODE_INFO> modeInfo(modeCount);
  if (query(QDC_ONLY_ACTIVE_PATHS, &pathCount, pathInfo.data(), &modeCount, modeInfo.data(), nullptr) != ERROR_SUCCESS)
    return false;

  for (UINT32 i = 0; i < pathCount && i < pathInfo.size(); ++i) {
    const DISPLAYCONFIG_PATH_INFO& path = pathInfo[i];
    paths.push_back({path.sourceInfo.adapterId.LowPart, path.sourceInfo.adapterId.HighPart, path.sourceInfo.id,
                     static_cast<uint32_t>(path.targetInfo.rotation)});
  }
  for (UINT32 i = 0; i < modeCount && i < modeInfo.size(); ++i) {
    const DISPLAYCONFIG_MODE_INFO& info = modeInfo[i];
    DisplayConfigMode mode;
    mode.isSource = info.infoType == DISPLAYCONFIG_MODE_INFO_TYPE_SOURCE;
    mode.adapterLow = info.adapterId.LowPart;
    mode.adapterHigh = info.adapterId.HighPart;
    mode.id = info.id;
    if (mode.isSource) {
      mode.x = info.sourceMode.position.x;
      mode.y = info.sourceMode.position.y;
      mode.width = info.sourceMode.width;
      mode.height = info.sourceMode.height;
    }
    modes.push_back(mode);
  }
  return true;
}

DesktopRect refreshedVirtualDesktop() {
  std::vector<DisplayConfigMode> modes;
  std::vector<DisplayConfigPath> paths;
  DesktopRect rect;
  if (activeDisplayConfig(modes, paths) && virtualDesktopOf(modes, paths, rect)) return rect;
  return logicalDesktop();
}

// Asked for by the capture thread and by Java threads at once: one refresh at a time, and no
// caller sees a half-written rectangle.
struct VirtualDesktopCache {
  std::mutex lock;
  bool refreshed = false;
  std::time_t refreshedAt = 0;
  DesktopRect rect;
};

} // namespace

DesktopRect virtualDesktop() {
  static VirtualDesktopCache cache;
  std::lock_guard<std::mutex> hold(cache.lock);
  const std::time_t now = std::time(nullptr);
  if (!cache.refreshed || now - cache.refreshedAt > 5) {
    cache.refreshedAt = now;
    cache.rect = refreshedVirtualDesktop();
    cache.refreshed = true;
  }
  return cache.rect;
}

DesktopRect logicalDesktop() {
  DesktopRect rect;
  rect.left = GetSystemMetrics(SM_XVIRTUALSCREEN);
  rect.top = GetSystemMetrics(SM_YVIRTUALSCREEN);
  rect.right = rect.left + GetSystemMetrics(SM_CXVIRTUALSCREEN);
  rect.bottom = rect.top + GetSystemMetrics(SM_CYVIRTUALSCREEN);
  return rect;
}
