#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "x_input.h"

namespace {

// Wine starts a program that is no Windows program as a Linux process of its own, without a handle
// to wait on: the shell around xdotool leaves its exit code in a file when it is done.
bool runInShell(const std::string& script, const std::string& doneUnixPath, const std::string& doneWindowsPath) {
  std::string commandLine = "sh -c \"" + script + "; echo $? > " + doneUnixPath + ".tmp && mv " + doneUnixPath +
                            ".tmp " + doneUnixPath + "\"";
  STARTUPINFOA startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  if (!CreateProcessA("Z:\\bin\\sh", commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process))
    return false;
  if (process.hProcess) CloseHandle(process.hProcess);
  if (process.hThread) CloseHandle(process.hThread);
  for (int i = 0; i < 2000; ++i) {
    if (std::FILE* done = std::fopen(doneWindowsPath.c_str(), "r")) {
      int code = -1;
      const bool read = std::fscanf(done, "%d", &code) == 1;
      std::fclose(done);
      DeleteFileA(doneWindowsPath.c_str());
      return read && code == 0;
    }
    Sleep(5);
  }
  return false;
}

} // namespace

bool xdotool(const std::string& arguments) {
  static std::atomic<int> runs{0};
  const std::string name = "kx-xdotool-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(runs++);
  return runInShell("xdotool " + arguments, "/tmp/" + name, "Z:\\tmp\\" + name);
}
