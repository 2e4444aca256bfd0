// A private Java runtime folder laid out from the stub jvm.dll and the stub runtime executables, and
// the records they leave behind.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

struct StubRuntimeOptions {
  bool clientOnly = false;               // bin\client\jvm.dll instead of bin\server\jvm.dll
  bool withWindowsLauncher = false;      // also bin\windowslauncher.exe
  std::vector<std::string> knownClasses; // slash form, written to stub-jvm.ini
  std::string failAt;                    // "", "create" or "findclass"
  bool mainThrows = false;
};

// Lays out bin\server|client\jvm.dll, bin\java.exe, bin\javaw.exe, lib\rt.jar (empty) and the ini.
void layOutStubRuntime(const std::filesystem::path& jreFolder, const StubRuntimeOptions& options = {});
// The folder holding jvm.dll (bin\server, or bin\client when only that exists).
std::filesystem::path stubJvmFolder(const std::filesystem::path& jreFolder);
// Lines of stub-jvm-record.txt; empty when there is no record.
std::vector<std::string> stubJvmRecord(const std::filesystem::path& jreFolder);
// Lines of <base>-record.txt beside a stub program (or a copy of one under another name); every run
// appends its lines, starting with "command_line=".
std::vector<std::string> stubProgramRecord(const std::filesystem::path& exePath);
// The exit code of the next runs of that program (its <base>-exit-code.txt).
void setStubProgramExitCode(const std::filesystem::path& exePath, int code);
