/*
 * Dispatches a diagnostic mode to its test and ends the process with that test's exit code.
 */
#include "diagnostics/diagnostic_modes.h"

#include <optional>
#include <string>

#include "diagnostics/network_tests.h"
#include "diagnostics/splash_self_test.h"
#include "diagnostics/unpacking_tests.h"
#include "files/folder_create.h"
#include "startup/process_exit.h"

void runDiagnosticMode(DiagnosticMode mode, int argc, const char* const* argv) {
  // Every case that runs a test ends the process, either through endProcess or inside
  // runSplashSelfTest, so only None reaches the final line.
  switch (mode) {
  case DiagnosticMode::ProxyTest:
    endProcess(runProxyTest(argv[2]));
  case DiagnosticMode::MakeFolder:
    endProcess(createFolderIfMissing(argv[2]) ? kExitSuccess : kExitFatal);
  case DiagnosticMode::ExtractTest:
    endProcess(runExtractTest());
  case DiagnosticMode::DownloadTest2:
    endProcess(runUnarchiveDownloadTest(argv[2]));
  case DiagnosticMode::DownloadTest:
    endProcess(runFileDownloadTest(argv[2], argc > 3 ? std::optional<std::string>(argv[3]) : std::nullopt));
  case DiagnosticMode::SplashTest:
    runSplashSelfTest();
  case DiagnosticMode::None:
    break;
  }
  // None, or any value the switch does not list, ends the run as a failure.
  endProcess(kExitFatal);
}
