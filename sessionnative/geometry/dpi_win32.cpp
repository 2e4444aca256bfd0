/*
 * Converts points through per-monitor-DPI functions of user32. These are found by name at run time
 * and cached in atomics, so concurrent callers need no lock. A missing function makes the
 * conversion answer false with the point unchanged.
 */
#include <windows.h>

#include <atomic>

#include "frame/system_function_win32.h"
#include "geometry/dpi.h"

namespace {

using PointConversion = BOOL(WINAPI*)(HWND, POINT*);
using WindowAtPoint = HWND(WINAPI*)(POINT);

// Kept once found; looked up again on later calls while missing.
template <typename F> F lookedUp(std::atomic<F>& cached, const char* name) {
  F function = cached.load();
  // Two threads may look up and store at the same moment; both store the same pointer, so the race
  // only costs a second lookup.
  if (!function) {
    function = systemFunction<F>("user32", name);
    cached.store(function);
  }
  return function;
}

bool convert(PointConversion conversion, HWND window, int32_t& x, int32_t& y) {
  POINT point{x, y};
  // x and y are written only after a successful conversion.
  if (!conversion(window, &point)) return false;
  x = point.x;
  y = point.y;
  return true;
}

} // namespace

bool logicalToPhysical(int32_t& x, int32_t& y) {
  static std::atomic<PointConversion> cached{nullptr};
  const PointConversion conversion = lookedUp(cached, "LogicalToPhysicalPointForPerMonitorDPI");
  return conversion && convert(conversion, nullptr, x, y);
}

bool physicalToLogical(int32_t& x, int32_t& y) {
  static std::atomic<PointConversion> cached{nullptr};
  static std::atomic<WindowAtPoint> windowAt{nullptr};
  const PointConversion conversion = lookedUp(cached, "PhysicalToLogicalPointForPerMonitorDPI");
  if (!conversion) return false;
  const WindowAtPoint windowFinder = lookedUp(windowAt, "WindowFromPhysicalPoint");
  // Without WindowFromPhysicalPoint the conversion gets a null window.
  const HWND window = windowFinder ? windowFinder(POINT{x, y}) : nullptr;
  return convert(conversion, window, x, y);
}

void setProcessDpiAware() {
  // The module reference is released when user32 goes out of scope, right after the call.
  const LoadedModule user32("user32.dll");
  if (const auto setAware = user32.function<BOOL(WINAPI*)()>("SetProcessDPIAware")) setAware();
}
