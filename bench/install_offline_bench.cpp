// The whole first install of an offline bundle whose runtime entry is a large signed archive, by
// launcher.exe: from process creation to exit, silent and prepare-only (no splash, nothing launched),
// so the figure is reading the tail, decompressing, hashing, verifying and writing the runtime (and
// the small GU and App). Against `xz -dc` and `xz -T2 -dc` of the same archive, timed by
// bench/run.sh in the same run. Goal: at least 1.3 times xz's single-threaded speed for an archive
// in blocks, as our tools write them; the launcher's peak memory at most 128 MiB.
//   install_offline_bench ARCHIVE XZ_SECONDS XZ_THREADED_SECONDS [ROUNDS]   (Windows builds, under Wine)
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "bench_clock.h"
#include "install_bundle.h"
#include "scoped_environment.h"
#include "temp_folder.h"
#include "wine_process.h"

namespace fs = std::filesystem;

namespace {

constexpr unsigned long kRoundTimeoutMs = 600000;

struct Install {
  double seconds = -1;
  unsigned long exitCode = 0;
  double peakMiB = -1;
};

// One run without standard handles, as when a user starts it: what it prints goes nowhere.
Install installOnce(const std::string& commandLine, const std::string& workingFolder) {
  STARTUPINFOA startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  PROCESS_INFORMATION process{};
  std::string line = commandLine;
  Install install;
  const auto start = BenchClock::now();
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, workingFolder.c_str(), &startup,
                      &process))
    return install;
  if (WaitForSingleObject(process.hProcess, kRoundTimeoutMs) == WAIT_OBJECT_0) {
    install.seconds = secondsSince(start);
    GetExitCodeProcess(process.hProcess, &install.exitCode);
    PROCESS_MEMORY_COUNTERS counters{};
    if (GetProcessMemoryInfo(process.hProcess, &counters, sizeof counters))
      install.peakMiB = static_cast<double>(counters.PeakWorkingSetSize) / (1024.0 * 1024.0);
  } else {
    TerminateProcess(process.hProcess, 1);
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return install;
}

// The stage lines of an install's run log with the milliseconds since its first line (each line
// carries the time since the one before): where the time goes.
void printTimeline(const fs::path& logs) {
  std::error_code ignored;
  for (const auto& log : fs::directory_iterator(logs, ignored)) {
    std::istringstream lines(readWholeFile(log.path()));
    unsigned long long total = 0;
    for (std::string line; std::getline(lines, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.size() > 1 && line[0] == '+') total += std::strtoull(line.c_str() + 1, nullptr, 10);
      for (const char* mark :
           {"+++ Start", "--- End", "[START]", "[END]", "in sync unarchive", "Regenerating", "Renamed", "Done"}) {
        if (line.find(mark) != std::string::npos) {
          const size_t text = line.find_first_not_of(' ', line.find(' '));
          std::printf("  %7llu  %s\n", total, text == std::string::npos ? "" : line.c_str() + text);
          break;
        }
      }
    }
  }
}

} // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: install_offline_bench ARCHIVE XZ_SECONDS XZ_THREADED_SECONDS [ROUNDS]\n");
    return 2;
  }
  const double xzSeconds = std::atof(argv[2]);
  const double xzThreadedSeconds = std::atof(argv[3]);
  const int rounds = argc > 4 ? std::atoi(argv[4]) : 3;
  TempFolder folder;
  InstallBundleOptions options;
  options.jreArchive = readWholeFile(argv[1]);
  const std::string bundle = buildInstallBundle(readWholeFile(KX_LAUNCHER_EXE), options);
  const fs::path exe = folder.path() / "bundled.exe";
  writeWholeFile(exe, bundle);
  std::printf("bundle of %.1f MB, runtime entry %.1f MB\n", static_cast<double>(bundle.size()) / (1 << 20),
              static_cast<double>(options.jreArchive.size()) / (1 << 20));

  const fs::path appData = folder.path() / "appdata";
  const ScopedEnvironment env({{"APPDATA", windowsPathOf(appData.string())}});
  const std::string line = "\"" + windowsPathOf(exe.string()) + "\" /S KXPREPARE_FOR_LAUNCH_ONLY";
  const fs::path runtime = appData / "Ommel-Sample" / versionedName(options.jreName, options.jreVersion);
  double best = 1e9;
  double peakMiB = 0;
  for (int i = 0; i < rounds; ++i) {
    fs::remove_all(appData); // every round is a first install
    fs::create_directories(appData);
    const Install install = installOnce(line, folder.launcherPath());
    if (install.seconds < 0 || install.exitCode != 0 || !fs::is_directory(runtime)) {
      std::printf("the install failed (exit code %lu); see the run log under %s\n", install.exitCode,
                  appData.string().c_str());
      return 1;
    }
    best = std::min(best, install.seconds);
    peakMiB = std::max(peakMiB, install.peakMiB);
  }
  std::printf("stages of the last install (elapsed ms):\n");
  printTimeline(appData / "Ommel-Sample" / "logs");
  fs::remove_all(appData);
  const double ratio = xzSeconds / best;
  std::printf("xz -dc > /dev/null          %6.2f s\n", xzSeconds);
  std::printf("xz -T2 -dc > /dev/null      %6.2f s\n", xzThreadedSeconds);
  std::printf("launcher.exe, whole install %6.2f s (best of %d, process start to exit)\n", best, rounds);
  std::printf("ratio                       %6.2f of xz (goal >= 1.30): %s\n", ratio, ratio >= 1.3 ? "met" : "NOT met");
  std::printf("ratio                       %6.2f of xz -T2\n", xzThreadedSeconds / best);
  // Wine reports no peak working set for another process (it reads 0): say so rather than call it met.
  if (peakMiB > 0) {
    std::printf("launcher peak memory        %6.1f MiB (goal <= 128 MiB): %s\n", peakMiB,
                peakMiB <= 128 ? "met" : "NOT met");
  } else {
    std::printf("launcher peak memory        not reported by the system here (see the extraction benchmark)\n");
  }
  return 0;
}
