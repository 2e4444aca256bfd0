/*
 * Starts a program with two quoted arguments and blocks until it exits.
 */
#include <windows.h>

#include <string>

#include "archive/unpack200.h"
#include "launch/command_line_quoting.h"

bool runProgramAndWait(const std::string& program, const std::string& first, const std::string& second) {
  std::string commandLine = quoteArgument(program) + " " + quoteArgument(first) + " " + quoteArgument(second);
  STARTUPINFOA startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  // CreateProcessA needs a writable command-line buffer. The program is also quoted as its first
  // token, so the child sees it as its own name.
  if (!CreateProcessA(program.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process)) {
    return false;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  // True means only that the process started; its exit code is never read.
  return true;
}
