#include "signature/keccak.h"

#include <algorithm>
#include <cstring>

#include "signature/keccak_permutation.h"

namespace {

// 32-bit builds (the shipped launcher) run the bit-interleaved form, at about twice the speed of
// 64-bit lanes emulated in register pairs.
constexpr bool kInterleaved = sizeof(void*) < 8;

void absorbBlocks(uint8_t state[200], const uint8_t* data, uint64_t blocks) {
  if (kInterleaved)
    keccakAbsorbInterleaved32(state, data, blocks);
  else
    keccakAbsorbLanes64(state, data, blocks);
}

} // namespace

void keccakPermute(uint8_t state[200]) {
  if (kInterleaved)
    keccakPermuteInterleaved32(state);
  else
    keccakPermuteLanes64(state);
}

namespace kx {

int keccak_init(KeccakState* s) {
  std::memset(s->state, 0, sizeof(s->state));
  s->bitPosition = 0;
  return 0;
}

int keccak_update(KeccakState* s, const uint8_t* data, uint64_t bitLength) {
  if (s->bitPosition < 0 || s->bitPosition % 8 != 0) return 1;
  while (bitLength >= 8 && s->bitPosition != 0) {
    s->state[s->bitPosition / 8] ^= *data++;
    bitLength -= 8;
    s->bitPosition += 8;
    if (s->bitPosition == kKeccakRateBits) {
      keccakPermute(s->state);
      s->bitPosition = 0;
    }
  }
  const uint64_t blocks = bitLength / kKeccakRateBits;
  if (blocks > 0) {
    absorbBlocks(s->state, data, blocks);
    data += blocks * kKeccakRateBytes;
    bitLength -= blocks * kKeccakRateBits;
  }
  while (bitLength >= 8) {
    s->state[s->bitPosition / 8] ^= *data++;
    bitLength -= 8;
    s->bitPosition += 8;
  }
  if (bitLength > 0) {
    const int remaining = static_cast<int>(bitLength);
    s->state[s->bitPosition / 8] ^= static_cast<uint8_t>(*data >> (8 - remaining));
    s->bitPosition += remaining;
  }
  return 0;
}

int keccak_final(KeccakState* s, uint8_t* out, size_t outLength) {
  if (s->bitPosition < 0) return 1;
  if (s->bitPosition == kKeccakRateBits - 1) {
    s->state[kKeccakRateBytes - 1] ^= 0x80;
    keccakPermute(s->state);
    s->state[kKeccakRateBytes - 1] ^= 0x80;
    keccakPermute(s->state);
  } else {
    s->state[s->bitPosition / 8] ^= static_cast<uint8_t>(1u << (s->bitPosition % 8));
    s->state[kKeccakRateBytes - 1] ^= 0x80;
    keccakPermute(s->state);
  }
  for (;;) {
    const size_t n = std::min<size_t>(outLength, kKeccakRateBytes);
    std::memcpy(out, s->state, n);
    out += n;
    outLength -= n;
    if (outLength == 0) break;
    keccakPermute(s->state);
  }
  s->bitPosition = -1;
  return 0;
}

} // namespace kx
