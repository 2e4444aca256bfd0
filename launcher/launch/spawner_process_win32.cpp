/*
 * Runs the spawner contract on Windows. joinCommandLine joins the texts into one command line,
 * which CreateProcessA starts; the process is then either waited for or left running.
 * waitForSpawner serves both waiting entry points, with INFINITE meaning no limit. The checks run
 * in order: completeness, then command-line length, then creation. A spawner that lost an
 * argument, or whose line exceeds kSpawnerCommandLineCapacity, therefore never starts.
 */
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
  // The command line is taken by value because CreateProcessA wants a writable buffer. With no
  // application name passed, the line's first token names the program.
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

namespace {

int waitForSpawner(const Spawner& spawner, DWORD timeoutMs) {
  logMessage("[Spawner] Constructing command line...\n");
  std::string line;
  if (!spawnerIsComplete(spawner) || !commandLineOf(spawner, &line)) return -1;
  logMessage("[Spawner] Creating command line '%s'\n", line.c_str());
  PROCESS_INFORMATION info{};
  if (!createProcess(line, &info)) return -1;
  // Both handles from CreateProcessA are owned from here on, so they are closed on every return,
  // the timeout path included.
  OwnedKernelHandle process(info.hProcess);
  OwnedKernelHandle thread(info.hThread);
  // Any result other than WAIT_OBJECT_0, WAIT_FAILED included, is handled as a timeout. The
  // process is terminated with exit code 1 and waited on for up to 5 s.
  if (WaitForSingleObject(process.get(), timeoutMs) != WAIT_OBJECT_0) {
    logMessage("[Spawner] The process did not end within %lu ms; ending it\n", static_cast<unsigned long>(timeoutMs));
    TerminateProcess(process.get(), 1);
    WaitForSingleObject(process.get(), 5000);
    return -1;
  }
  DWORD exitCode = 0;
  GetExitCodeProcess(process.get(), &exitCode);
  process.reset();
  thread.reset();
  logMessage("[Spawner] runSpawnerAndWait returned %d\n", static_cast<int>(exitCode));
  // A DWORD exit code above INT_MAX comes out negative after the cast; 0xFFFFFFFF, for instance,
  // becomes -1 and looks like a failed start.
  return static_cast<int>(exitCode);
}

} // namespace

int runSpawnerAndWait(const Spawner& spawner) { return waitForSpawner(spawner, INFINITE); }

int runSpawnerAndWaitLimited(const Spawner& spawner, unsigned long timeoutMs) {
  return waitForSpawner(spawner, static_cast<DWORD>(timeoutMs));
}

int runSpawner(const Spawner& spawner) {
  logMessage("[Spawner] Constructing command...\n");
  std::string line;
  if (!spawnerIsComplete(spawner) || !commandLineOf(spawner, &line)) return -1;
  logMessage("[Spawner] Executing command '%s'\n", line.c_str());
  PROCESS_INFORMATION info{};
  if (!createProcess(line, &info)) return -1;
  // Both handles are closed at once while the process keeps running; nothing waits for it.
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
  logMessage("[Spawner] Create process seems to have worked\n");
  return 0;
}
