/*
 * Runs a probe with the run folder current and collects the single log file from logs and from the
 * run folder.
 */
#include "log_probe.h"

#include <filesystem>

#include "log_folders.h"

LogProbeRun runLogProbe(const std::string& probeExe, const std::string& libraryDll, const std::string& scenario,
                        const std::string& markerFile) {
  LogFolders folders;
  if (!markerFile.empty()) writeWholeFile(folders.run() / markerFile, "");
  const std::string program = windowsPathOf(probeExe);
  LogProbeRun result;
  result.process = runProgram(
      program, std::filesystem::path(probeExe).stem().string() + " " + windowsPathOf(libraryDll) + " " + scenario,
      folders.run().string());
  result.logs = folders.onlyLogText();
  result.run = folders.onlyLogTextIn(folders.run());
  return result;
}
