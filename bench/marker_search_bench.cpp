// Locating the Tail and Params markers in a large bundle file (page-cached), as the start-up does
// (each search opens the file; the Params area of a signed launcher sits at the very end), against
// reading the same file once with large freads in the same run. Goal: at most 1.15 times the read.
//   marker_search_bench FILE [MB]   (FILE is written first when it does not have the expected size)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_clock.h"
#include "bundle/bundle_markers.h"
#include "bundle/marker_search.h"
#include "files/file_open.h"

namespace {

constexpr size_t kBlock = 1 << 20;

// A launcher-sized prefix, the Tail marker and fields, MB megabytes of entries (text-like and random
// blocks in turn) and the Params area at the end.
int64_t writeBundle(const std::string& path, int64_t megabytes) {
  std::FILE* file = openFile(path, "wb");
  if (!file) return -1;
  std::vector<char> block(kBlock);
  uint32_t seed = 12345;
  auto fillRandom = [&] {
    for (char& c : block) {
      seed = seed * 1103515245u + 12345u;
      c = static_cast<char>(seed >> 23);
    }
  };
  auto fillText = [&] {
    const std::string words = "the launcher reads entries of folders and files in stream order; ";
    for (size_t i = 0; i < block.size(); ++i) block[i] = words[i % words.size()];
  };
  fillRandom();
  std::fwrite(block.data(), 1, block.size(), file);
  const std::string tail = tailMarker() + "App" + std::string(12, '\0');
  std::fwrite(tail.data(), 1, tail.size(), file);
  for (int64_t i = 0; i < megabytes; ++i) {
    if (i % 2)
      fillRandom();
    else
      fillText();
    std::fwrite(block.data(), 1, block.size(), file);
  }
  const std::string params = paramsMarker() + std::string("0\0", 2);
  std::fwrite(params.data(), 1, params.size(), file);
  std::fclose(file);
  return static_cast<int64_t>(kBlock) * (megabytes + 1) + static_cast<int64_t>(tail.size() + params.size());
}

// Reads the whole file in kBlock freads: the reference the search is measured against.
int64_t fileSize(const std::string& path) {
  std::FILE* file = openFile(path, "rb");
  if (!file) return -1;
  std::vector<char> block(kBlock);
  int64_t total = 0;
  for (size_t n; (n = std::fread(block.data(), 1, block.size(), file)) > 0;) total += static_cast<int64_t>(n);
  std::fclose(file);
  return total;
}

double readSeconds(const std::string& path) {
  const auto start = BenchClock::now();
  fileSize(path);
  return secondsSince(start);
}

double searchSeconds(const std::string& path) {
  const auto start = BenchClock::now();
  for (const std::string& marker : {paramsMarker(), tailMarker()}) {
    std::FILE* file = openFile(path, "rb");
    const int64_t end = findMarkerEnd(file, marker);
    std::fclose(file);
    if (end < 0) {
      std::fprintf(stderr, "marker not found\n");
      std::exit(2);
    }
  }
  return secondsSince(start);
}

} // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: marker_search_bench FILE [MB]\n");
    return 2;
  }
  const std::string path = argv[1];
  const int64_t megabytes = argc > 2 ? std::atoll(argv[2]) : 200;
  const int64_t expected =
      static_cast<int64_t>(kBlock) * (megabytes + 1) + kTailMarkerLength + 15 + kParamsMarkerLength + 2;
  if (fileSize(path) != expected && writeBundle(path, megabytes) != expected) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return 2;
  }
  fileSize(path); // into the page cache
  double bestRead = 1e9, bestSearch = 1e9;
  for (int round = 0; round < 5; ++round) { // best of five of each, interleaved
    bestRead = std::min(bestRead, readSeconds(path));
    bestSearch = std::min(bestSearch, searchSeconds(path));
  }
  const double mb = static_cast<double>(expected) / (1024.0 * 1024.0);
  std::printf("bundle file      %.0f MB, Params area at its end\n", mb);
  std::printf("one plain read   %8.0f MB/s   (%d KiB freads)\n", mb / bestRead, static_cast<int>(kBlock / 1024));
  std::printf("both markers     %8.3f s vs %.3f s\n", bestSearch, bestRead);
  const double ratio = bestSearch / bestRead;
  std::printf("ratio            %8.2f of the read (goal <= 1.15): %s\n", ratio, ratio <= 1.15 ? "met" : "NOT met");
  return 0;
}
