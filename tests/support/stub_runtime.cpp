/*
 * Builds a fake Java runtime folder from prebuilt stub binaries and reads back the line records
 * those stubs write. layOutStubRuntime copies the binaries, creates an empty rt.jar and writes
 * stub-jvm.ini, whose keys steer the stub JVM. stubJvmFolder finds where jvm.dll went, and the
 * record and exit-code helpers work with files named after a program's stem, placed beside it.
 */
#include "stub_runtime.h"

#include "temp_folder.h"

#include <sstream>

namespace fs = std::filesystem;

namespace {

std::vector<std::string> linesOf(const fs::path& file) {
  std::vector<std::string> lines;
  std::istringstream in(readWholeFile(file));
  std::string line;
  while (std::getline(in, line)) {
    // Drops a trailing CR so lines written with CR LF compare equal to plain text.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

fs::path besideProgram(const fs::path& exePath, const char* suffix) {
  // For C:\rt\bin\java.exe and "-record.txt" this gives C:\rt\bin\java-record.txt.
  return exePath.parent_path() / (exePath.stem().string() + suffix);
}

} // namespace

void layOutStubRuntime(const fs::path& jreFolder, const StubRuntimeOptions& options) {
  const fs::path bin = jreFolder / "bin";
  const fs::path jvmFolder = bin / (options.clientOnly ? "client" : "server");
  fs::create_directories(jvmFolder);
  fs::create_directories(jreFolder / "lib");
  const auto overwrite = fs::copy_options::overwrite_existing;
  fs::copy_file(KX_STUB_JVM_DLL, jvmFolder / "jvm.dll", overwrite);
  fs::copy_file(KX_STUB_JAVA_EXE, bin / "java.exe", overwrite);
  fs::copy_file(KX_STUB_JAVAW_EXE, bin / "javaw.exe", overwrite);
  if (options.withWindowsLauncher) fs::copy_file(KX_STUB_WINDOWSLAUNCHER_EXE, bin / "windowslauncher.exe", overwrite);
  writeWholeFile(jreFolder / "lib" / "rt.jar", "");

  std::string ini = "classes=";
  // Joins the names with semicolons: {"a/B", "c/D"} gives classes=a/B;c/D, and an empty list gives
  // classes= alone.
  for (std::size_t i = 0; i < options.knownClasses.size(); ++i) ini += (i ? ";" : "") + options.knownClasses[i];
  ini += "\n";
  if (!options.failAt.empty()) ini += "fail=" + options.failAt + "\n";
  if (options.mainThrows) ini += "main_throws=1\n";
  writeWholeFile(jvmFolder / "stub-jvm.ini", ini);
}

fs::path stubJvmFolder(const fs::path& jreFolder) {
  const fs::path server = jreFolder / "bin" / "server";
  return fs::exists(server / "jvm.dll") ? server : jreFolder / "bin" / "client";
}

std::vector<std::string> stubJvmRecord(const fs::path& jreFolder) {
  return linesOf(stubJvmFolder(jreFolder) / "stub-jvm-record.txt");
}

std::vector<std::string> stubProgramRecord(const fs::path& exePath) {
  return linesOf(besideProgram(exePath, "-record.txt"));
}

void setStubProgramExitCode(const fs::path& exePath, int code) {
  writeWholeFile(besideProgram(exePath, "-exit-code.txt"), std::to_string(code));
}
