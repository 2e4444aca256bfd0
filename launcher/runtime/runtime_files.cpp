/*
 * Works on a private runtime folder. It gives the paths of the folder's unpack200 tool and
 * launcher executable, runs the class-data regeneration through a Spawner, and replaces the
 * cacerts file with an override.
 */
#include "runtime/runtime_files.h"

#include <cstdio>

#include "files/file_open.h"
#include "files/file_operations.h"
#include "launch/spawner.h"
#include "locations/path_join.h"
#include "log/launcher_log.h"

std::string locateUnpack200(const std::string& jreFolder) {
  // These lines go to standard output through printf, not to the launcher log, and are flushed at
  // the end.
  std::printf("[Locating UP200] %s\n", jreFolder.c_str());
  const std::string bin = joinPath(jreFolder, "bin");
  std::printf("[Locating UP200] %s\n", bin.c_str());
  const std::string tool = joinPath(bin, "unpack200.exe");
  std::printf("[Locating UP200] Result is %s\n", tool.c_str());
  std::fflush(stdout);
  return tool;
}

std::string runtimeLauncherExecutable(const std::string& jreFolder) {
  const std::string windowed = joinPaths({jreFolder, "bin", "windowslauncher.exe"});
  // The windowed launcher is chosen only when it exists; javaw.exe is returned without any check
  // that it exists.
  return fileExists(windowed) ? windowed : joinPaths({jreFolder, "bin", "javaw.exe"});
}

void regenerateClassDataArchive(const std::string& jreFolder) {
  Spawner spawner = createSpawner();
  setSpawnerExecutable(spawner, runtimeLauncherExecutable(jreFolder));
  appendSpawnerArgument(spawner, "-Xshare:dump");
  // The limited wait ends a hung dump after kRuntimeStepTimeoutMs (120 s). The exit code or -1 it
  // returns is discarded.
  runSpawnerAndWaitLimited(spawner, kRuntimeStepTimeoutMs);
}

void applyCacertsOverride(const std::string& overridePath, const std::string& jreFolder) {
  if (!fileExists(overridePath)) {
    logMessage("[Extractor] Override CACerts does not exist.\n");
    return;
  }
  const std::string target = joinPaths({jreFolder, "lib", "security", "cacerts"});
  logMessage("[Extractor] CACerts path %s exists\n", overridePath.c_str());
  logMessage("[Extractor] TargetCACerts path is %s\n", target.c_str());
  if (fileExists(target)) {
    logMessage("[Extractor] Removing old cacerts file\n");
    // remove gets systemPath(target), not target. A failed removal is only logged as -1, and the
    // copy goes on.
    logMessage("[Extractor] Result = %d\n", std::remove(systemPath(target).c_str()) == 0 ? 0 : -1);
  }
  logMessage("[Extractor] Copying FILE %s\n", target.c_str());
  std::FILE* source = openFile(overridePath, "rb");
  if (!source) {
    logMessage("[Extractor] *************************** Unable to open source file for copy %s\n",
               overridePath.c_str());
    return;
  }
  copyFile(target, source);
}
