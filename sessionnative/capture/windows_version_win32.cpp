#include <windows.h>

#include "capture/windows_version_win32.h"

bool windowsAtLeast(unsigned major, unsigned minor) {
  static const OSVERSIONINFOA version = [] {
    OSVERSIONINFOA info{};
    info.dwOSVersionInfoSize = sizeof(info);
    if (!GetVersionExA(&info)) info = OSVERSIONINFOA{};
    return info;
  }();
  return version.dwMajorVersion > major || (version.dwMajorVersion == major && version.dwMinorVersion >= minor);
}
