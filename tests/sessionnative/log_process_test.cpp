// The library's own debug log, each case in a fresh probe process started in a folder of its own.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "captured_console.h"
#include "log_folders.h"
#include "log_probe.h"
#include "system_error_text.h"
#include "wine_process.h"

namespace {

using ProbeRun = LogProbeRun;

ProbeRun runProbe(const std::string& scenario, bool withMarker) {
  return runLogProbe(KX_LOG_PROBE_EXE, KX_SESSION_DLL, scenario, withMarker ? "debug-nu.txt" : "");
}

std::string errorLine(DWORD code) {
  return "[NativeScreenUtil] LastError failed with error " + std::to_string(code) + ": " + systemErrorText(code) + "\n";
}

} // namespace

// The system's text brings its own line break and the message adds one.
TEST(DebugLogProcess, DumpLastErrorWritesTheThreadsErrorInWords) {
  const ProbeRun run = runProbe("last-error", true);
  ASSERT_TRUE(run.process.started);
  EXPECT_EQ(run.process.exitCode, 0u);
  const std::string line = errorLine(ERROR_ACCESS_DENIED);
  EXPECT_NE(line.find(": Access denied"), std::string::npos) << line;
  EXPECT_EQ(run.logs, line);
  EXPECT_EQ(run.process.output, line);
}

TEST(DebugLogProcess, MarkerCreatedAfterTheFirstMessageChangesNothing) {
  const ProbeRun run = runProbe("marker-created-later", false);
  ASSERT_TRUE(run.process.started);
  EXPECT_EQ(run.process.exitCode, 0u);
  EXPECT_EQ(run.logs, "<0 log files>");
  EXPECT_EQ(run.run, "<0 log files>");
  EXPECT_EQ(run.process.output, errorLine(ERROR_FILE_NOT_FOUND) + errorLine(ERROR_PATH_NOT_FOUND));
}

TEST(DebugLogProcess, TwoThreadsLoggingFirstAtOnceOpenOneFile) {
  for (int attempt = 0; attempt < 5; ++attempt) {
    const ProbeRun run = runProbe("first-together", true);
    ASSERT_TRUE(run.process.started);
    const std::string a = errorLine(ERROR_FILE_NOT_FOUND);
    const std::string b = errorLine(ERROR_ACCESS_DENIED);
    EXPECT_TRUE(run.logs == a + b || run.logs == b + a) << run.logs;
    EXPECT_EQ(run.run, "<0 log files>");
  }
}
