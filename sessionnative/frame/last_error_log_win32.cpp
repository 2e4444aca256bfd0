#include <windows.h>

#include "frame/debug_log.h"
#include "frame/last_error_log.h"

void logLastError(const char* operation) {
  // Read first: opening the log file with this message would change the thread's last error.
  const DWORD code = GetLastError();
  char* text = nullptr;
  FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                 code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<char*>(&text), 0, nullptr);
  debugLog("[NativeScreenUtil] %s failed with error %d: %s\n", operation, static_cast<int>(code), text ? text : "");
  if (text) LocalFree(text);
}
