// A program that imports functions newer than Windows 7 directly, as no deliverable may: the
// Windows-floor check must refuse it. Built, never run.
#include <windows.h>

#include <shellscalingapi.h>

// No public header declares it, so nothing dates it for the check.
extern "C" __declspec(dllimport) LONG WINAPI RtlGetVersion(OSVERSIONINFOW* version);

int main() {
  UINT x = 0, y = 0;
  GetDpiForMonitor(nullptr, MDT_EFFECTIVE_DPI, &x, &y); // Windows 8.1, guarded in the headers
  FILETIME now;
  GetSystemTimePreciseAsFileTime(&now); // Windows 8, declared without a guard
  OSVERSIONINFOW version = {};
  version.dwOSVersionInfoSize = sizeof(version);
  return static_cast<int>(RtlGetVersion(&version) + x + y + now.dwLowDateTime);
}
