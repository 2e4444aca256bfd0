#include <windows.h>

#include "frame/debug_log.h"
#include "frame/last_error_log.h"
#include "process/process_control.h"
#include "win/owned_handle_win32.h"
#include "win/proc_address_win32.h"

namespace {

constexpr DWORD kEnvironmentLimit = 32999;

// A null title would make FindWindowA match any window: it names none here.
HWND topLevelWindowTitled(const char* title) { return title ? FindWindowA(nullptr, title) : nullptr; }

} // namespace

bool windowsIs32Bit() {
#if defined(_WIN64)
  return false;
#else
  using IsWow64ProcessFunction = BOOL(WINAPI*)(HANDLE, PBOOL);
  const auto isWow64Process = procAddress<IsWow64ProcessFunction>(GetModuleHandleA("kernel32"), "IsWow64Process");
  if (!isWow64Process) return true;
  BOOL wow64 = FALSE;
  return !isWow64Process(GetCurrentProcess(), &wow64) || !wow64;
#endif
}

uint32_t currentProcessId() { return GetCurrentProcessId(); }

bool setProcessPriority(int32_t processId, PriorityClass priority) {
  const DWORD priorityClass =
      priority == PriorityClass::AboveNormal ? ABOVE_NORMAL_PRIORITY_CLASS : NORMAL_PRIORITY_CLASS;
  OwnedKernelHandle opened;
  HANDLE process = GetCurrentProcess();
  if (processId != -1 && static_cast<DWORD>(processId) != GetCurrentProcessId()) {
    opened.reset(OpenProcess(PROCESS_SET_INFORMATION, FALSE, static_cast<DWORD>(processId)));
    if (!opened) {
      debugLog("[NativeUtils] Unable to open process %d\n", processId);
      logLastError("OpenProcess");
      return false;
    }
    process = opened.get();
  }
  if (!SetPriorityClass(process, priorityClass)) {
    logLastError("SetPriorityClass");
    return false;
  }
  return true;
}

std::string environmentValue(const char* name) {
  if (!name) return "";
  char value[kEnvironmentLimit + 1] = "";
  const DWORD length = GetEnvironmentVariableA(name, value, kEnvironmentLimit);
  // A value that does not fit gives its size instead, and the buffer is left as it was.
  if (length == 0 || length >= kEnvironmentLimit) return "";
  return std::string(value, length);
}

bool putWindowOnTop(const char* title) {
  HWND window = topLevelWindowTitled(title);
  return window && SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

bool flashWindow(const char* title, int32_t count) {
  HWND window = topLevelWindowTitled(title);
  if (!window) {
    debugLog("[NativeUtils] Cannot find window: %s\n", title ? title : "(null)");
    return false;
  }
  FLASHWINFO flash{};
  flash.cbSize = sizeof(flash);
  flash.hwnd = window;
  flash.dwFlags = FLASHW_ALL;
  flash.uCount = static_cast<UINT>(count);
  // FlashWindowEx answers whether the window was active before, not whether the flash worked.
  FlashWindowEx(&flash);
  return true;
}
