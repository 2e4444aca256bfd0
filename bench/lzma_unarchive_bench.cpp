// A signed, xz-compressed archive extracted by startLzmaUnarchive from its file (FileReader,
// UnLZMAer, UnArchiver with the signature required), against `xz -dc ARCHIVE > /dev/null` on the
// same file, timed by bench/run.sh in the same run. Goal: at least 0.95 of xz's throughput natively.
// Also prints the process's peak resident memory.
//   lzma_unarchive_bench ARCHIVE DESTINATION PUBLIC_KEY_HEX_FILE XZ_SECONDS
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#if defined(_WIN32)
#include <windows.h>

#include <psapi.h>
#else
#include <sys/resource.h>
#endif

#include "archive/lzma_unarchive.h"
#include "bench_clock.h"
#include "files/file_open.h"
#include "log/launcher_log.h"
#include "signature/signature_check.h"
#include "stream/file_reader.h"

namespace {

double extractSeconds(const std::string& archive, const std::string& destination) {
  std::filesystem::remove_all(destination);
  std::filesystem::create_directories(destination);
  const auto start = BenchClock::now();
  std::FILE* file = openFile(archive, "rb");
  if (!file) {
    std::fprintf(stderr, "cannot open %s\n", archive.c_str());
    std::exit(2);
  }
  RingBuffer* input = RingBuffer_create(kFileReaderBufferCapacity);
  FileReader* reader = startFileReader(file, input);
  const ArchiveOutcome outcome = LzmaUnarchive_wait(startLzmaUnarchive(input, destination, OnRefusal::kReport));
  const double seconds = secondsSince(start);
  RingBuffer_close(input);
  FileReader_wait(reader);
  RingBuffer_destroy(input);
  if (outcome != ArchiveOutcome::kAccepted) {
    std::fprintf(stderr, "the archive was refused\n");
    std::exit(2);
  }
  return seconds;
}

double peakResidentMiB() {
#if defined(_WIN32)
  PROCESS_MEMORY_COUNTERS counters{};
  if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return -1;
  return static_cast<double>(counters.PeakWorkingSetSize) / (1024.0 * 1024.0);
#else
  rusage usage{};
  if (getrusage(RUSAGE_SELF, &usage) != 0) return -1;
  return static_cast<double>(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
#endif
}

} // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: lzma_unarchive_bench ARCHIVE DESTINATION PUBLIC_KEY_HEX_FILE XZ_SECONDS\n");
    return 2;
  }
  std::ifstream keyFile(argv[3]);
  std::stringstream key;
  key << keyFile.rdbuf();
  std::string hex = key.str();
  hex.erase(hex.find_last_not_of("\r\n") + 1);
  const double xzSeconds = std::atof(argv[4]);
#if defined(_WIN32)
  std::FILE* discard = std::fopen("NUL", "w");
#else
  std::FILE* discard = std::fopen("/dev/null", "w");
#endif
  logSetConsoleStream(discard); // the run log's lines are written, to nowhere
  loadPublicKey(hex.c_str());
  double best = 1e9;
  for (int round = 0; round < 3; ++round) best = std::min(best, extractSeconds(argv[1], argv[2]));
  logSetConsoleStream(nullptr);
  std::filesystem::remove_all(argv[2]);
  const double mb = static_cast<double>(std::filesystem::file_size(argv[1])) / (1024.0 * 1024.0);
  std::printf("compressed archive   %.0f MB\n", mb);
  std::printf("xz -dc > /dev/null   %8.1f MB/s   (%.2f s)\n", mb / xzSeconds, xzSeconds);
  std::printf("startLzmaUnarchive   %8.1f MB/s   (%.2f s, signature required and verified, files written)\n", mb / best,
              best);
  const double ratio = xzSeconds / best;
  std::printf("ratio                %8.2f of xz (goal >= 0.95): %s\n", ratio, ratio >= 0.95 ? "met" : "NOT met");
  std::printf("peak resident memory %8.1f MiB (goal <= 128 MiB)\n", peakResidentMiB());
  return 0;
}
