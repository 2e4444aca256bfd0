// Stand-in for Windows' Magnification.dll, which Wine lacks; placed beside the test programs, which
// the library's LoadLibraryA finds first. It renders nothing of the real screen: a source rectangle
// comes out as a coordinate-coded picture (pixel (x, y) of the screen is blue = x & 0xFF, green =
// y & 0xFF, red = 0x80 | (x >> 8 & 7) << 4 | (y >> 8 & 7), fourth byte 0xFF), top-down, handed to the
// scaling callback before MagSetWindowSource returns and overwritten with 0xDD once the callback has
// returned, so that a reader who kept the pointer sees garbage. The filter list last set is kept for
// tests (KxMagnifierFilterList). An entry point named in the environment variable KX_MAG_FAIL
// (comma-separated) fails with ERROR_ACCESS_DENIED.
#include <windows.h>

#include <magnification.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

using ScalingCallback = BOOL(CALLBACK*)(HWND, void*, MAGIMAGEHEADER, void*, MAGIMAGEHEADER, RECT, RECT, HRGN);

std::mutex lock;
bool initialised = false;
std::vector<std::pair<HWND, ScalingCallback>> callbacks;
std::vector<HWND> filterList;
DWORD filterMode = 0;

bool failing(const char* entry) {
  char names[512] = {};
  if (!GetEnvironmentVariableA("KX_MAG_FAIL", names, sizeof(names))) return false;
  const std::string list = std::string(",") + names + ",";
  if (list.find(std::string(",") + entry + ",") == std::string::npos) return false;
  SetLastError(ERROR_ACCESS_DENIED);
  return true;
}

HMODULE standInModule() {
  HMODULE module = nullptr;
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<const char*>(&standInModule), &module);
  return module;
}

uint32_t codedPixel(LONG x, LONG y) {
  const uint32_t red = 0x80 | ((static_cast<uint32_t>(x) >> 8 & 7) << 4) | (static_cast<uint32_t>(y) >> 8 & 7);
  return 0xFF000000u | (red << 16) | ((static_cast<uint32_t>(y) & 0xFF) << 8) | (static_cast<uint32_t>(x) & 0xFF);
}

} // namespace

extern "C" {

__declspec(dllexport) BOOL WINAPI MagInitialize() {
  if (failing("MagInitialize")) return FALSE;
  WNDCLASSEXA magnifier{};
  magnifier.cbSize = sizeof(magnifier);
  magnifier.style = CS_GLOBALCLASS;
  magnifier.lpfnWndProc = DefWindowProcA;
  magnifier.hInstance = standInModule();
  magnifier.lpszClassName = "Magnifier";
  if (!RegisterClassExA(&magnifier) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return FALSE;
  const std::lock_guard<std::mutex> hold(lock);
  initialised = true;
  return TRUE;
}

__declspec(dllexport) BOOL WINAPI MagUninitialize() {
  if (failing("MagUninitialize")) return FALSE;
  UnregisterClassA("Magnifier", standInModule());
  const std::lock_guard<std::mutex> hold(lock);
  initialised = false;
  callbacks.clear();
  return TRUE;
}

__declspec(dllexport) BOOL WINAPI MagSetImageScalingCallback(HWND window, ScalingCallback callback) {
  if (failing("MagSetImageScalingCallback")) return FALSE;
  const std::lock_guard<std::mutex> hold(lock);
  if (!initialised || !IsWindow(window)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  callbacks.emplace_back(window, callback);
  return TRUE;
}

__declspec(dllexport) BOOL WINAPI MagSetWindowFilterList(HWND window, DWORD mode, int count, HWND* windows) {
  if (failing("MagSetWindowFilterList")) return FALSE;
  if (!IsWindow(window) || count < 0 || (count > 0 && !windows)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::lock_guard<std::mutex> hold(lock);
  filterMode = mode;
  filterList.assign(windows, windows + count);
  return TRUE;
}

__declspec(dllexport) int WINAPI MagGetWindowFilterList(HWND, DWORD* mode, int count, HWND* windows) {
  const std::lock_guard<std::mutex> hold(lock);
  if (mode) *mode = filterMode;
  for (int i = 0; i < count && i < static_cast<int>(filterList.size()); ++i) windows[i] = filterList[i];
  return static_cast<int>(filterList.size());
}

__declspec(dllexport) BOOL WINAPI MagSetWindowSource(HWND window, RECT source) {
  if (failing("MagSetWindowSource")) return FALSE;
  ScalingCallback callback = nullptr;
  {
    const std::lock_guard<std::mutex> hold(lock);
    for (const auto& entry : callbacks)
      if (entry.first == window) callback = entry.second;
  }
  const LONG width = source.right - source.left;
  const LONG height = source.bottom - source.top;
  if (!callback || !IsWindow(window) || width <= 0 || height <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
  for (LONG y = 0; y < height; ++y)
    for (LONG x = 0; x < width; ++x)
      pixels[static_cast<size_t>(y) * width + x] = codedPixel(source.left + x, source.top + y);
  MAGIMAGEHEADER header{};
  header.width = static_cast<UINT>(width);
  header.height = static_cast<UINT>(height);
  header.stride = static_cast<UINT>(width * 4);
  header.cbSize = pixels.size() * 4;
  const RECT unclipped{0, 0, width, height};
  callback(window, pixels.data(), header, nullptr, header, unclipped, unclipped, nullptr);
  std::memset(pixels.data(), 0xDD, pixels.size() * 4);
  return TRUE;
}

// For tests: the windows of the last filter list set, and its mode; answers their count.
__declspec(dllexport) int WINAPI KxMagnifierFilterList(HWND* windows, int capacity, DWORD* mode) {
  return MagGetWindowFilterList(nullptr, mode, capacity, windows);
}

} // extern "C"
