/*
 * Moves the calling thread and the input through the desktops of the process's window station,
 * attaches the process to winsta0, tries out a named desktop with a program on it, and prints
 * session and desktop facts. Desktop and window-station names are collected by an enumeration
 * callback into string vectors. Each move of the thread goes through moveThreadTo, which keeps the
 * handle open while the thread uses it, and the window station attached last is held in
 * attachedStation. Failures are written to the debug log.
 */
#include "desktop/desktop_tour_win32.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "desktop/desktop_handles_win32.h"
#include "desktop/desktop_name.h"
#include "frame/debug_log.h"
#include "frame/last_error_log.h"
#include "frame/system_function_win32.h"

namespace {

constexpr DWORD kWindowStationAccess = 0x37F;
constexpr DWORD kInputDesktopAccess = 0x1CF;

// Appends each enumerated name; returning TRUE keeps the enumeration going.
BOOL CALLBACK addName(LPSTR name, LPARAM names) {
  reinterpret_cast<std::vector<std::string>*>(names)->push_back(name);
  return TRUE;
}

// Empty when the enumeration fails.
std::vector<std::string> desktopsOf(HWINSTA station) {
  std::vector<std::string> names;
  EnumDesktopsA(station, addName, reinterpret_cast<LPARAM>(&names));
  return names;
}

std::vector<std::string> windowStations() {
  std::vector<std::string> names;
  EnumWindowStationsA(addName, reinterpret_cast<LPARAM>(&names));
  return names;
}

// The window station this library attached the process to last; closed when it attaches another.
HWINSTA attachedStation = nullptr;

// Looked up by name, as the oldest systems lack them; -999 when missing.
int processSessionId() {
  using ProcessIdToSessionIdFunction = BOOL(WINAPI*)(DWORD, DWORD*);
  const auto lookUp = systemFunction<ProcessIdToSessionIdFunction>("kernel32.dll", "ProcessIdToSessionId");
  DWORD session = 0;
  return lookUp && lookUp(GetCurrentProcessId(), &session) ? static_cast<int>(session) : -999;
}

int consoleSessionId() {
  using ConsoleSessionFunction = DWORD(WINAPI*)();
  const auto console = systemFunction<ConsoleSessionFunction>("kernel32.dll", "WTSGetActiveConsoleSessionId");
  return console ? static_cast<int>(console()) : -999;
}

} // namespace

// Names are compared without regard to case. With names Default and Winlogon, a current "default"
// matches index 0 and gives Winlogon, while Winlogon wraps to (1+1)%2 = 0, Default. When no name
// matches, for example an unreadable current name, the first desktop is chosen. The loop does not
// stop at a match, so the last match wins.
void switchToNextDesktop() {
  const std::vector<std::string> names = desktopsOf(GetProcessWindowStation());
  if (names.empty()) return;
  const std::string current = userObjectName(threadDesktop());
  std::string next = names.front();
  for (size_t i = 0; i < names.size(); ++i)
    if (sameDesktopName(names[i], current)) next = names[(i + 1) % names.size()];

  OwnedDesktop desktop(OpenDesktopA(next.c_str(), 0, TRUE, GENERIC_ALL));
  if (!desktop) {
    logLastError("OpenDesktop");
    return;
  }
  // The input is switched even when the thread cannot move after it; moveThreadTo takes ownership
  // of the handle and closes it when the move fails.
  if (!SwitchDesktop(desktop.get())) logLastError("SwitchDesktop");
  if (!moveThreadTo(std::move(desktop))) logLastError("SetThreadDesktop");
}

void switchToNextWindowStation() {
  OwnedWindowStation station(OpenWindowStationA("winsta0", FALSE, kWindowStationAccess));
  if (!station) {
    logLastError("OpenWindowStation");
  } else if (!sameDesktopName(userObjectName(GetProcessWindowStation()), "winsta0")) {
    if (SetProcessWindowStation(station.get())) {
      if (attachedStation) CloseWindowStation(attachedStation);
      // release hands the handle to attachedStation, so it stays open while the process uses it.
      attachedStation = station.release();
    } else {
      logLastError("SetProcessWindowStation");
    }
  }
  switchToNextDesktop();
}

void tryOutDesktop(const char* name, const char* commandLine, DWORD pauseMs) {
  // The handle belongs to the system and is never closed.
  const HDESK previous = threadDesktop();
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  // The desktop is created, with an inheritable handle, only when it cannot be opened.
  OwnedDesktop desktop(OpenDesktopA(name, DF_ALLOWOTHERACCOUNTHOOK, TRUE, GENERIC_ALL));
  if (!desktop) {
    debugLog("[NativeScreenUtil] Failed to open Desktop\n");
    desktop.reset(CreateDesktopA(name, nullptr, nullptr, DF_ALLOWOTHERACCOUNTHOOK, 0x37F, &inheritable));
    if (desktop) {
      debugLog("[NativeScreenUtil] Created Desktop OK\n");
    } else {
      const DWORD error = GetLastError();
      debugLog("[NativeScreenUtil] Failed to create Desktop\n");
      debugLog("[NativeScreenUtil] %08X, %d = error\n", static_cast<unsigned>(error), static_cast<int>(error));
      return;
    }
  }
  // The raw handle is taken before ownership passes to moveThreadTo on the next line.
  const HDESK made = desktop.get();
  if (moveThreadTo(std::move(desktop)))
    debugLog("[NativeScreenUtil] Set thread desktop OK\n");
  else
    debugLog("[NativeScreenUtil] Failed to set thread desktop\n");
  debugLog("[NativeScreenUtil] Switching to new desktop\n");
  if (!SwitchDesktop(made)) logLastError("SwitchDesktop");

  STARTUPINFOA startup{};
  startup.cb = sizeof(startup);
  std::string desktopName = name;
  // lpDesktop and lpCommandLine are non-const char pointers, so writable copies are passed.
  startup.lpDesktop = &desktopName[0];
  std::string command = commandLine;
  PROCESS_INFORMATION started{};
  if (CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started)) {
    // Both handles are closed at once; nothing waits for the program, which keeps running.
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
  } else {
    logLastError("CreateProcess");
  }

  // The pause is shown in whole seconds, so 5000 ms prints 5.
  debugLog("[NativeScreenUtil] Sleeping for %lus\n", static_cast<unsigned long>(pauseMs / 1000));
  Sleep(pauseMs);
  debugLog("[NativeScreenUtil] Switching back to old desktop\n");
  // Only the input goes back; the thread stays on the new desktop.
  if (!SwitchDesktop(previous)) logLastError("SwitchDesktop");
}

void printWindowsSessionInfo() {
  std::printf("[DEBUG] Current session ID is %d\n", processSessionId());
  std::printf("[DEBUG] Current console session ID is %d\n", consoleSessionId());
  int inputSelected = 0;
  OwnedDesktop input(OpenInputDesktop(0, FALSE, kInputDesktopAccess));
  if (!input) {
    std::printf("Input desktop returned as NULL\n");
  } else {
    const std::string threadName = userObjectName(threadDesktop());
    const std::string inputName = userObjectName(input.get());
    input.reset();
    std::printf("[DEBUG] Thread desktop is called %s\n", threadName.c_str());
    std::printf("[DEBUG] Input desktop is called %s\n", inputName.c_str());
    // Compared exactly here, with letter case counting, unlike sameDesktopName elsewhere.
    inputSelected = threadName == inputName ? 1 : 0;
  }
  std::printf("[DEBUG] Is input desktop selected %d\n", inputSelected);
  for (const std::string& name : windowStations()) {
    OwnedWindowStation station(OpenWindowStationA(name.c_str(), FALSE, kWindowStationAccess));
    std::printf("[DEBUG] Window Station %s\n", name.c_str());
    if (station) desktopsOf(station.get());
  }
  std::fflush(stdout);
}
