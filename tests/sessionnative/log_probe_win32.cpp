// Runs one debug-log scenario through the built library in a process of its own, so the scenario
// meets the library's process-wide log undecided: `sessionnative_log_probe <dll> <scenario>` in a
// folder with or without the marker.
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <thread>

#include "session_exports.h"

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const SessionLibrary library(argv[1]);
  const auto dumpLastError = library.nativeUtils<void>("dumpLastError");
  if (!dumpLastError) return 3;
  const char* scenario = argv[2];

  if (std::strcmp(scenario, "last-error") == 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    dumpLastError(nullptr, nullptr);
    return 0;
  }
  if (std::strcmp(scenario, "marker-created-later") == 0) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    dumpLastError(nullptr, nullptr);
    if (std::FILE* marker = std::fopen("debug-nu.txt", "w")) std::fclose(marker);
    SetLastError(ERROR_PATH_NOT_FOUND);
    dumpLastError(nullptr, nullptr);
    return 0;
  }
  if (std::strcmp(scenario, "first-together") == 0) {
    std::atomic<int> waiting{2};
    auto logFirst = [&](DWORD code) {
      waiting.fetch_sub(1);
      while (waiting.load() > 0) {}
      SetLastError(code);
      dumpLastError(nullptr, nullptr);
    };
    std::thread first(logFirst, ERROR_FILE_NOT_FOUND);
    std::thread second(logFirst, ERROR_ACCESS_DENIED);
    first.join();
    second.join();
    return 0;
  }
  return 2;
}
