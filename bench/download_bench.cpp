// Downloads over the race on loopback, under Wine:
//  - a large body through the race into streamDownloadToFile (saved to a file), against curl -o
//    /dev/null of the same URL measured by bench/run.sh in the same run. Goal: at least 0.7 of curl's
//    throughput.
//  - time to first byte with "State Proxy" and "Windows Proxy" hanging on a proxy that accepts and
//    never answers, against a race where only "Direct" runs. Goal: at most 1.2 times.
//   download_bench LARGE_URL CURL_SECONDS SMALL_URL   (Windows builds; the server is bench/run.sh's)
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench_clock.h"
#include "download/download_race.h"
#include "download/http_downloader.h"
#include "download/http_transport.h"
#include "log/launcher_log.h"
#include "loopback_servers.h"
#include "stream/download_pipelines.h"
#include "stream/ring_buffer.h"
#include "temp_folder.h"

namespace {

constexpr double kThroughputGoal = 0.7;
constexpr double kFirstByteGoal = 1.2;
constexpr int kFirstByteRounds = 5; // each round leaves two connections on the hanging proxy

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

struct Drained {
  double firstByte = -1; // seconds until the first body byte reached the race's output
  double whole = -1;     // seconds until the race returned; both -1 when it failed
};

// A race into a reader that discards what arrives.
Drained drainRace(const std::string& url, const RaceOptions& options) {
  // The race's record and its output stay for the life of the process: strategies hanging on the
  // proxy still hold them.
  RingBuffer* output = RingBuffer_create(kDownloadBufferCapacity);
  std::atomic<double> firstByte{-1};
  const auto start = BenchClock::now();
  std::thread reader([&] {
    std::vector<char> piece(65536);
    for (int32_t n; (n = RingBuffer_read(output, piece.data(), static_cast<int32_t>(piece.size()))) > 0;) {
      if (firstByte < 0) firstByte = secondsSince(start);
    }
  });
  const int result = runDownloadRace(url, output, systemHttpTransport(), options);
  const double whole = secondsSince(start);
  reader.join();
  return result == 0 ? Drained{firstByte.load(), whole} : Drained{};
}

double secondsToFirstByte(const std::string& url, const RaceOptions& options) {
  return drainRace(url, options).firstByte;
}

} // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: download_bench LARGE_URL CURL_SECONDS SMALL_URL\n");
    return 2;
  }
  const std::string largeUrl = argv[1];
  const double curlSeconds = std::atof(argv[2]);
  const std::string smallUrl = argv[3];
  std::FILE* discard = std::fopen("NUL", "w");
  // The run log's lines are written, to nowhere, also those of strategies still ending at exit.
  logSetConsoleStream(discard);

  // Throughput with no proxy configured, best of three: the full race, and "Direct" alone to tell
  // what the race costs from what the transport and the file cost.
  double megabytes = 0;
  const auto bestSaveSeconds = [&](const std::optional<std::string>& only) {
    ScopedInternetSettings noProxy{InternetProxyConfig{}};
    TempFolder folder;
    setStrategyFilter(only);
    double best = 1e9;
    for (int round = 0; round < 3; ++round) {
      const auto start = BenchClock::now();
      if (streamDownloadToFile(largeUrl, folder.launcherPath("large.bin")) != 1) return -1.0;
      best = std::min(best, secondsSince(start));
      megabytes = static_cast<double>(std::filesystem::file_size(folder.path() / "large.bin")) / (1024.0 * 1024.0);
    }
    setStrategyFilter(std::nullopt);
    return best;
  };
  const double best = bestSaveSeconds(std::nullopt);
  const double directBest = bestSaveSeconds(std::string("Direct"));
  double discardBest = 1e9;
  {
    ScopedInternetSettings noProxy{InternetProxyConfig{}};
    RaceOptions direct;
    direct.strategyFilter = std::string("Direct");
    for (int round = 0; round < 3; ++round) discardBest = std::min(discardBest, drainRace(largeUrl, direct).whole);
  }
  if (best < 0 || directBest < 0 || discardBest < 0) {
    std::printf("the large download failed\n");
    return 1;
  }

  // Time to first byte: two strategies hang on the black hole, against "Direct" alone.
  std::vector<double> hanging;
  std::vector<double> directOnly;
  {
    BlackHole hole;
    ScopedInternetSettings settings({false, std::nullopt, hole.address(), std::nullopt});
    RaceOptions direct;
    direct.strategyFilter = std::string("Direct");
    secondsToFirstByte(smallUrl, direct); // warms WinINet up for both
    for (int round = 0; round < kFirstByteRounds; ++round) {
      directOnly.push_back(secondsToFirstByte(smallUrl, direct));
      hanging.push_back(secondsToFirstByte(smallUrl, RaceOptions{}));
    }
  }

  const double ratio = curlSeconds / best;
  std::printf("large body            %.0f MB\n", megabytes);
  std::printf("curl -o /dev/null     %8.1f MB/s   (%.2f s)\n", megabytes / curlSeconds, curlSeconds);
  std::printf("race into a file      %8.1f MB/s   (%.2f s, streamDownloadToFile, best of 3)\n", megabytes / best, best);
  std::printf("Direct alone          %8.1f MB/s   (%.2f s, the same without the other strategies)\n",
              megabytes / directBest, directBest);
  std::printf("Direct, bytes dropped %8.1f MB/s   (%.2f s, the race alone: no file, no pipeline stages)\n",
              megabytes / discardBest, discardBest);
  std::printf("ratio                 %8.2f of curl (goal >= %.1f): %s\n", ratio, kThroughputGoal,
              ratio >= kThroughputGoal ? "met" : "NOT met");
  const double hangingMedian = median(hanging);
  const double directMedian = median(directOnly);
  if (*std::min_element(hanging.begin(), hanging.end()) < 0 ||
      *std::min_element(directOnly.begin(), directOnly.end()) < 0) {
    std::printf("a first-byte race failed\n");
    return 1;
  }
  const double slower = hangingMedian / directMedian;
  std::printf("first byte, Direct only          %7.1f ms (median of %d)\n", directMedian * 1000, kFirstByteRounds);
  std::printf("first byte, two strategies hang  %7.1f ms (median of %d)\n", hangingMedian * 1000, kFirstByteRounds);
  std::printf("ratio                 %8.2f times (goal <= %.1f): %s\n", slower, kFirstByteGoal,
              slower <= kFirstByteGoal ? "met" : "NOT met");
  return 0;
}
