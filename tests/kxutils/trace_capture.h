// The library's trace log for one test process: a run folder holding the marker becomes the current
// folder. Make it before anything traces, since the marker is looked for once per process (once by
// the built library, once by code linked into the test, each writing a file of its own).
#pragma once

#include <string>

#include "log_folders.h"
#include "temp_folder.h"

class TraceCapture {
public:
  TraceCapture() { writeWholeFile(folders_.run() / "debug-kx.txt", "\n"); }

  // Every trace file written so far, one after the other.
  std::string text() const {
    std::string all;
    for (const auto& file : folders_.logFiles()) all += readWholeFile(file);
    return all;
  }

private:
  LogFolders folders_;
};
