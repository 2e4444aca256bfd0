#include <windows.h>

#include "launch/command_line_quoting.h"
#include "launch/spawner.h"
#include "log/launcher_log.h"
#include "win/owned_handle_win32.h"

namespace {

// The child gets the launcher's environment, current folder and inheritable handles.
bool createProcess(std::string commandLine, PROCESS_INFORMATION* process) {
  STARTUPINFOA startup{};
  startup.cb = sizeof(startup);
  if (!CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, process)) {
    logMessage("CreateProcess failed (%lu).\n", GetLastError());
    return false;
  }
  return true;
}

bool commandLineOf(const Spawner& spawner, std::string* line) {
  const auto joined = joinCommandLine(spawner.texts);
  if (!joined) {
    logMessage("[Spawner] The command line is longer than %u bytes; not starting it\n",
               static_cast<unsigned>(kSpawnerCommandLineCapacity));
    return false;
  }
  *line = *joined;
  return true;
}

} // namespace

int runSpawnerAndWait(const Spawner& spawner) {
  logMessage("[Spawner] Constructing command line...\n");
  std::string line;
  if (!spawnerIsComplete(spawner) || !commandLineOf(spawner, &line)) return -1;
  logMessage("[Spawner] Creating command line '%s'\n", line.c_str());
  PROCESS_INFORMATION info{};
  if (!createProcess(line, &info)) return -1;
  OwnedKernelHandle process(info.hProcess);
  OwnedKernelHandle thread(info.hThread);
  WaitForSingleObject(process.get(), INFINITE);
  DWORD exitCode = 0;
  GetExitCodeProcess(process.get(), &exitCode);
  process.reset();
  thread.reset();
  logMessage("[Spawner] runSpawnerAndWait returned %d\n", static_cast<int>(exitCode));
  return static_cast<int>(exitCode);
}

int runSpawner(const Spawner& spawner) {
  logMessage("[Spawner] Constructing command...\n");
  std::string line;
  if (!spawnerIsComplete(spawner) || !commandLineOf(spawner, &line)) return -1;
  logMessage("[Spawner] Executing command '%s'\n", line.c_str());
  PROCESS_INFORMATION info{};
  if (!createProcess(line, &info)) return -1;
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
  logMessage("[Spawner] Create process seems to have worked\n");
  return 0;
}
