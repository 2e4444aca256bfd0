// The start of an installed application through a large bundle: a launcher.exe copy with MB megabytes
// of entries whose GU, runtime and App are installed already (a RUN decision: both markers found,
// nothing extracted), timed from process creation until the stub runtime's JNI_CreateJavaVM writes
// its first record line; against creating the stub javaw.exe directly until it writes its record, in
// the same run. Goal: at most 0.1 s more than the direct start.
//   install_run_bench [MB] [ROUNDS]   (defaults 150 and 7; Windows builds, run under Wine)
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_clock.h"
#include "bundle/bundle_markers.h"
#include "install_bundle.h"
#include "scoped_environment.h"
#include "stub_runtime.h"
#include "temp_folder.h"
#include "wine_process.h"

namespace fs = std::filesystem;

namespace {

constexpr double kGoalSeconds = 0.1;
constexpr unsigned long kRoundTimeoutMs = 60000;

// Pseudo-random bytes, as compressed archives look to the marker search.
std::string payload(size_t bytes) {
  std::string text(bytes, '\0');
  uint32_t seed = 2463534242u;
  for (char& c : text) {
    seed ^= seed << 13;
    seed ^= seed >> 17;
    seed ^= seed << 5;
    c = static_cast<char>(seed);
  }
  return text;
}

// Seconds from creating the process until the file appears; -1 when it never does.
double secondsUntilFileAppears(const std::string& commandLine, const std::string& workingFolder,
                               const fs::path& appears) {
  std::error_code ignored;
  fs::remove(appears, ignored);
  // No standard handles, as when a user starts the programs: what they print goes nowhere.
  STARTUPINFOA startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  PROCESS_INFORMATION process{};
  std::string line = commandLine;
  const auto start = BenchClock::now();
  const BOOL created = CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, workingFolder.c_str(),
                                      &startup, &process);
  if (!created) return -1;
  double seconds = -1;
  for (;;) {
    if (fs::exists(appears, ignored)) {
      seconds = secondsSince(start);
      break;
    }
    if (WaitForSingleObject(process.hProcess, 1) == WAIT_OBJECT_0) {
      if (fs::exists(appears, ignored)) seconds = secondsSince(start);
      break;
    }
    if (secondsSince(start) * 1000 > kRoundTimeoutMs) break;
  }
  WaitForSingleObject(process.hProcess, kRoundTimeoutMs);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return seconds;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
  const size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 150;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 7;
  TempFolder folder;
  const fs::path appData = folder.path() / "appdata";
  const fs::path master = appData / "Ommel-Sample";
  installGu(master, "700");
  const fs::path jre = installJre(master, "TestJRE", "3");
  installApp(master, "Sample", "5");

  // The installed versions are the bundle's own: the run decides RUN. The extra bytes sit among the
  // tail's entries, before the Params area at the end that the start-up searches for first.
  std::string bundle = buildInstallBundle(readWholeFile(KX_LAUNCHER_EXE), {});
  bundle.insert(bundle.rfind(paramsMarker()), payload(megabytes << 20));
  const fs::path exe = folder.path() / "bundled.exe";
  writeWholeFile(exe, bundle);
  std::printf("bundle of %.1f MB\n", static_cast<double>(bundle.size()) / (1 << 20));

  const ScopedEnvironment env({{"APPDATA", windowsPathOf(appData.string())}});
  const std::string working = folder.launcherPath();
  const std::string launcherLine = "\"" + windowsPathOf(exe.string()) + "\"";
  const fs::path jvmRecord = stubJvmFolder(jre) / "stub-jvm-record.txt";
  const fs::path javaw = jre / "bin" / "javaw.exe";
  const std::string javawLine = "\"" + windowsPathOf(javaw.string()) + "\" -cp app.jar com.example.Main";
  const fs::path javawRecord = jre / "bin" / "javaw-record.txt";

  // One unmeasured round of each: the page cache, and the launch's first-time copy of javaw.exe.
  if (secondsUntilFileAppears(launcherLine, working, jvmRecord) < 0 ||
      secondsUntilFileAppears(javawLine, working, javawRecord) < 0) {
    std::printf("the launcher or the stub runtime did not start; is this a RUN decision?\n");
    return 1;
  }
  std::vector<double> viaLauncher;
  std::vector<double> direct;
  for (int i = 0; i < rounds; ++i) {
    viaLauncher.push_back(secondsUntilFileAppears(launcherLine, working, jvmRecord));
    direct.push_back(secondsUntilFileAppears(javawLine, working, javawRecord));
  }
  const double launched = median(viaLauncher);
  const double reference = median(direct);
  std::printf("launcher to JNI_CreateJavaVM: %.3f s, stub javaw.exe directly: %.3f s (medians of %d)\n", launched,
              reference, rounds);
  std::printf("difference: %.3f s (goal: at most %.2f s) %s\n", launched - reference, kGoalSeconds,
              launched - reference <= kGoalSeconds ? "MET" : "MISSED");
  return 0;
}
