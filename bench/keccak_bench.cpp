// Keccak-256 over a file read in large blocks, against `openssl dgst -sha3-256` on the same file
// (the same permutation), timed by bench/run.sh in the same run. Goal: at least 0.7 of openssl, and
// 0.6 in 32-bit builds (openssl runs natively in 64 bits).
//   keccak_bench FILE OPENSSL_SECONDS
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench_clock.h"
#include "files/file_open.h"
#include "signature/keccak.h"

namespace {

constexpr size_t kBlock = 1 << 20;

double hashSeconds(const char* path, int64_t* bytes) {
  std::vector<uint8_t> block(kBlock);
  const auto start = BenchClock::now();
  std::FILE* file = openFile(path, "rb");
  if (!file) {
    std::fprintf(stderr, "cannot open %s\n", path);
    std::exit(2);
  }
  KeccakState state;
  kx::keccak_init(&state);
  *bytes = 0;
  for (size_t n; (n = std::fread(block.data(), 1, block.size(), file)) > 0;) {
    kx::keccak_update(&state, block.data(), static_cast<uint64_t>(n) * 8);
    *bytes += static_cast<int64_t>(n);
  }
  std::fclose(file);
  uint8_t digest[kKeccakDigestBytes];
  kx::keccak_final(&state, digest, sizeof digest);
  return secondsSince(start);
}

} // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: keccak_bench FILE OPENSSL_SECONDS\n");
    return 2;
  }
  const double opensslSeconds = std::atof(argv[2]);
  int64_t bytes = 0;
  double best = 1e9;
  for (int round = 0; round < 3; ++round) best = std::min(best, hashSeconds(argv[1], &bytes));
  const double mb = static_cast<double>(bytes) / (1024.0 * 1024.0);
  std::printf("openssl sha3-256  %8.1f MB/s\n", mb / opensslSeconds);
  std::printf("Keccak-256        %8.1f MB/s\n", mb / best);
  const double ratio = opensslSeconds / best;
  const double goal = sizeof(void*) < 8 ? 0.6 : 0.7;
  std::printf("ratio             %8.2f of openssl (goal >= %.2f): %s\n", ratio, goal,
              ratio >= goal ? "met" : "NOT met");
  return 0;
}
