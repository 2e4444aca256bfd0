// The trace log as the built library's exports write it, each case in a fresh probe process
// started in a folder of its own.
#include <windows.h>

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>

#include "captured_console.h"
#include "log_folders.h"
#include "log_probe.h"
#include "wine_process.h"

namespace {

using ProbeRun = LogProbeRun;

ProbeRun runProbe(const std::string& scenario, bool withMarker) {
  return runLogProbe(KX_EXPORT_PROBE_EXE, KX_KXUTILS_DLL, scenario, withMarker ? "debug-kx.txt" : "");
}

} // namespace

// A regGet on a missing key traces only its Start and End; a regSet there traces why, and that
// message ends in a line break, so an empty line follows it.
TEST(TraceExports, EntriesOfRegGetAndOfAFailedRegSet) {
  const ProbeRun run = runProbe("start-end", true);
  ASSERT_TRUE(run.process.started);
  EXPECT_EQ(run.process.exitCode, 0u) << run.process.output;
  EXPECT_EQ(run.logs, "(regGet) Start\n"
                      "(regGet) End\n"
                      "(RegSet) Start\n"
                      "(regSet) Key not found: Software\\KxUtilsTest-never-created\n"
                      "\n"
                      "(RegSet) End\n");
  EXPECT_EQ(run.run, "<0 log files>");
}

TEST(TraceExports, WindowLookupsThatFindNothing) {
  const ProbeRun run = runProbe("window-not-found", true);
  ASSERT_TRUE(run.process.started);
  EXPECT_EQ(run.process.exitCode, 0u) << run.process.output;
  EXPECT_EQ(run.logs, "(setForceOnTop) Start\n"
                      "(setForceOnTop) End\n"
                      "(notifyUser) Start\n"
                      "(notifyUser) Cannot find window: Kx no such window\n"
                      "\n"
                      "(notifyUser) End\n"
                      "(notifyUser) Start\n"
                      "(notifyUser) Cannot find window: (null)\n"
                      "\n"
                      "(notifyUser) End\n");
}

TEST(TraceExports, NoFileWhenTheMarkerIsAbsentAtTheFirstCall) {
  const ProbeRun run = runProbe("marker-created-later", false);
  ASSERT_TRUE(run.process.started);
  EXPECT_EQ(run.process.exitCode, 0u) << run.process.output;
  EXPECT_EQ(run.logs, "<0 log files>");
  EXPECT_EQ(run.run, "<0 log files>");
}

// Threads that reach the untested trace state at the same moment: one file, every line whole, none
// lost.
TEST(TraceExports, ThreadsTracingFirstAtOnceShareOneFileAndLoseNoLine) {
  constexpr int kThreads = 4;
  constexpr int kCalls = 100;
  for (int attempt = 0; attempt < 5; ++attempt) {
    SCOPED_TRACE(attempt);
    const ProbeRun run = runProbe("threads-together " + std::to_string(kThreads) + " " + std::to_string(kCalls), true);
    ASSERT_TRUE(run.process.started);
    EXPECT_EQ(run.process.exitCode, 0u) << run.process.output;
    std::map<std::string, int> lines;
    std::istringstream text(run.logs);
    for (std::string line; std::getline(text, line);) ++lines[line];
    EXPECT_EQ(lines,
              (std::map<std::string, int>{{"(regGet) Start", kThreads * kCalls}, {"(regGet) End", kThreads * kCalls}}));
  }
}
