// Running a library's probe program in a fresh run folder and collecting the log files it left, for
// tests of the libraries' own logs, which are placed relative to the current folder.
#pragma once

#include <string>

#include "wine_process.h"

struct LogProbeRun {
  ProcessResult process;
  std::string logs; // the one log file in ..\logs, or "<n log files>"
  std::string run;  // the same for the run folder itself
};

// Starts probeExe with the library and the scenario as its arguments; markerFile, when not empty, is
// created in the run folder first.
LogProbeRun runLogProbe(const std::string& probeExe, const std::string& libraryDll, const std::string& scenario,
                        const std::string& markerFile);
