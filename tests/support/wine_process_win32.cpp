/*
 * Starts a Windows program with CreateProcessA, sends its standard output and standard error into
 * one file in a scratch folder, and waits for it, with an optional polling callback. It returns
 * the program's exit code and output. runProgram, runProgramWatched and runProgramWithEnvironment
 * all go through runProcess and differ only in the callback and in whether an environment block
 * built by environmentBlockWith is passed. A program that outlives the timeout is terminated with
 * 0xDEAD, which then becomes the reported exit code.
 */
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "captured_console.h"
#include "locations/path_join.h"
#include "temp_folder.h"
#include "wine_process.h"

std::string windowsPathOf(const std::string& unixPath) {
  // A path that already has a drive letter, such as C:/x, only gets backslashes; /home/a becomes
  // Z:\home\a.
  if (unixPath.size() > 1 && unixPath[1] == ':') return slashesToBackslashes(unixPath);
  return "Z:" + slashesToBackslashes(unixPath);
}

namespace {

// Waits for the process to end, calling whileRunning between short waits when one is given.
bool waitForEnd(const PROCESS_INFORMATION& process, unsigned long timeoutMs,
                const std::function<void(unsigned long)>& whileRunning) {
  // Without a callback, a single wait covers the whole timeout.
  if (!whileRunning) return WaitForSingleObject(process.hProcess, timeoutMs) == WAIT_OBJECT_0;
  const ULONGLONG deadline = GetTickCount64() + timeoutMs;
  constexpr DWORD kPollMs = 5;
  // Each 5 ms wait that times out calls whileRunning once, until the process ends or the deadline
  // passes; the real limit can exceed timeoutMs by one poll plus the callback's own time.
  while (WaitForSingleObject(process.hProcess, kPollMs) == WAIT_TIMEOUT) {
    if (GetTickCount64() > deadline) return false;
    whileRunning(process.dwProcessId);
  }
  return true;
}

// This process's environment block with variables replacing or adding entries, sorted by name as
// Windows keeps it.
std::string environmentBlockWith(const std::map<std::string, std::string>& variables) {
  std::vector<std::string> entries;
  char* current = GetEnvironmentStringsA();
  for (const char* entry = current; *entry; entry += std::strlen(entry) + 1) {
    const std::string text(entry);
    const size_t equals = text.find('=', 1); // "=C:=C:\..." entries start with '='
    const std::string name = text.substr(0, equals);
    // Names compare ignoring case, so a variable given as TMP also replaces an inherited Tmp.
    const bool replaced = std::any_of(variables.begin(), variables.end(),
                                      [&](const auto& v) { return _stricmp(v.first.c_str(), name.c_str()) == 0; });
    if (!replaced) entries.push_back(text);
  }
  FreeEnvironmentStringsA(current);
  for (const auto& [name, value] : variables) entries.push_back(name + "=" + value);
  // Windows keeps the block sorted ignoring case, so the replacements are sorted in among the
  // inherited entries.
  std::sort(entries.begin(), entries.end(),
            [](const std::string& a, const std::string& b) { return _stricmp(a.c_str(), b.c_str()) < 0; });
  std::string block;
  for (const std::string& entry : entries) block += entry + '\0';
  // Each entry ends in NUL and an extra NUL closes the block: {A=1, B=2} gives A=1\0B=2\0\0.
  return block + '\0';
}

ProcessResult runProcess(const std::string& application, const std::string& commandLine,
                         const std::string& workingFolder, unsigned long timeoutMs,
                         const std::function<void(unsigned long processId)>& whileRunning,
                         const std::string* environmentBlock) {
  ProcessResult result;
  // The scratch folder holds the output file and is removed when runProcess returns, after the
  // output has been read.
  TempFolder scratch;
  const std::string outputPath = scratch.launcherPath("output.txt");
  // The handle must be inheritable, and CreateProcessA is called with inheritance on, so that the
  // child can write into it.
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE output = CreateFileA(outputPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (output == INVALID_HANDLE_VALUE) return result;

  STARTUPINFOA startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = output;
  // Output and error share one handle, so their text interleaves in writing order in one file.
  startup.hStdError = output;
  PROCESS_INFORMATION process{};
  // CreateProcessA may write into its command line, so it gets a private copy.
  std::string mutableCommandLine = commandLine;
  result.started =
      CreateProcessA(application.empty() ? nullptr : application.c_str(), mutableCommandLine.data(), nullptr, nullptr,
                     TRUE, 0, environmentBlock ? const_cast<char*>(environmentBlock->data()) : nullptr,
                     workingFolder.empty() ? nullptr : workingFolder.c_str(), &startup, &process) != 0;
  // The child holds its own copy of the handle, so closing ours here does not stop its writing.
  CloseHandle(output);
  if (!result.started) return result;
  if (!waitForEnd(process, timeoutMs, whileRunning)) {
    TerminateProcess(process.hProcess, 0xDEAD);
    // Waits up to 5 s for the kill to take effect, so that GetExitCodeProcess reads 0xDEAD.
    WaitForSingleObject(process.hProcess, 5000);
  }
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  result.exitCode = code;
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  result.output = withoutCarriageReturns(readWholeFile(outputPath));
  return result;
}

} // namespace

ProcessResult runProgram(const std::string& application, const std::string& commandLine,
                         const std::string& workingFolder, unsigned long timeoutMs) {
  return runProcess(application, commandLine, workingFolder, timeoutMs, {}, nullptr);
}

ProcessResult runProgramWatched(const std::string& application, const std::string& commandLine,
                                const std::string& workingFolder, unsigned long timeoutMs,
                                const std::function<void(unsigned long processId)>& whileRunning) {
  return runProcess(application, commandLine, workingFolder, timeoutMs, whileRunning, nullptr);
}

ProcessResult runProgramWithEnvironment(const std::string& application, const std::string& commandLine,
                                        const std::string& workingFolder,
                                        const std::map<std::string, std::string>& variables, unsigned long timeoutMs) {
  const std::string block = environmentBlockWith(variables);
  return runProcess(application, commandLine, workingFolder, timeoutMs, {}, &block);
}
