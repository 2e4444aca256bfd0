/*
 * Keccak-f[1600] on lanes held as 64-bit integers: the state is loaded into an array, permuted and
 * stored back. Bulk absorption keeps the lanes loaded across blocks.
 */
#include "signature/keccak_permutation.h"
#include "signature/keccak_round.h"

namespace {

inline uint64_t loadLane(const uint8_t* p) {
  uint64_t v = 0;
  // The load is little-endian whatever the host, so bytes 01..08 give 0x0807060504030201.
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

inline void storeLane(uint8_t* p, uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

void permuteLanes(uint64_t a[25]) {
  uint64_t e[25];
  // Rounds alternate a→e and e→a, so after 24 the result is back in a without a copy.
  for (int r = 0; r < 24; r += 2) {
    keccakRound(a, e, kKeccakRoundConstants[r]);
    keccakRound(e, a, kKeccakRoundConstants[r + 1]);
  }
}

} // namespace

void keccakPermuteLanes64(uint8_t state[200]) {
  uint64_t lanes[25];
  for (int i = 0; i < 25; ++i) lanes[i] = loadLane(state + 8 * i);
  permuteLanes(lanes);
  for (int i = 0; i < 25; ++i) storeLane(state + 8 * i, lanes[i]);
}

// Whole blocks go straight from the caller's bytes into the lanes, with one permutation per block.
void keccakAbsorbLanes64(uint8_t state[200], const uint8_t* data, uint64_t blocks) {
  uint64_t lanes[25];
  for (int i = 0; i < 25; ++i) lanes[i] = loadLane(state + 8 * i);
  for (uint64_t b = 0; b < blocks; ++b, data += 136) {
    // Only the first 17 lanes, 136 bytes, take data, and lanes 17 to 24 are never XORed.
    for (int i = 0; i < 17; ++i) lanes[i] ^= loadLane(data + 8 * i);
    permuteLanes(lanes);
  }
  for (int i = 0; i < 25; ++i) storeLane(state + 8 * i, lanes[i]);
}
