/*
 * Runs a Keccak sponge over the 200-byte state: update XORs message bits in at bitPosition and
 * permutes at each full rate, and final pads, permutes and squeezes. The permutation and bulk
 * absorption use the form chosenForm picks once. Calls go init, updates, then final, which sets
 * bitPosition to -1 so both refuse until init.
 */
#include "signature/keccak.h"

#include <algorithm>
#include <cstring>

#include "signature/keccak_permutation.h"

namespace {

// Looked up here, outside the one file built for SSE2.
bool cpuHasSse2() {
#if defined(__i386__) || defined(__x86_64__)
  __builtin_cpu_init();
  return __builtin_cpu_supports("sse2");
#else
  return false;
#endif
}

enum class Form { kLanes64, kSse2, kInterleaved32 };

// 64-bit builds hold lanes in integer registers. 32-bit builds (the shipped launcher) hold them in
// SSE2 registers where the CPU has them, else run the bit-interleaved form, at about twice the
// speed of 64-bit lanes emulated in register pairs.
Form chosenForm() {
  // The function-local static checks the CPU only once, and 64-bit pointers pick 64-bit lanes
  // whatever the CPU.
  static const Form form = sizeof(void*) >= 8 ? Form::kLanes64 : cpuHasSse2() ? Form::kSse2 : Form::kInterleaved32;
  return form;
}

void absorbBlocks(uint8_t state[200], const uint8_t* data, uint64_t blocks) {
  switch (chosenForm()) {
  case Form::kLanes64:
    return keccakAbsorbLanes64(state, data, blocks);
  case Form::kSse2:
    return keccakAbsorbSse2(state, data, blocks);
  case Form::kInterleaved32:
    return keccakAbsorbInterleaved32(state, data, blocks);
  }
}

} // namespace

void keccakPermute(uint8_t state[200]) {
  switch (chosenForm()) {
  case Form::kLanes64:
    return keccakPermuteLanes64(state);
  case Form::kSse2:
    return keccakPermuteSse2(state);
  case Form::kInterleaved32:
    return keccakPermuteInterleaved32(state);
  }
}

namespace kx {

int keccak_init(KeccakState* s) {
  std::memset(s->state, 0, sizeof(s->state));
  s->bitPosition = 0;
  return 0;
}

int keccak_update(KeccakState* s, const uint8_t* data, uint64_t bitLength) {
  // A partial byte may only come last: after a 3-bit tail, bitPosition is no multiple of 8 and
  // later updates fail.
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
  // Example with the 136-byte block the forms step: at bitPosition 16 with 300 bytes, the loop
  // above takes 134 and permutes, one block goes here, and 30 bytes remain, ending at bitPosition
  // 240.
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
    // The tail is the top bits of the last byte, moved down to the low bits, since state bits
    // count from each byte's lowest.
    s->state[s->bitPosition / 8] ^= static_cast<uint8_t>(*data >> (8 - remaining));
    s->bitPosition += remaining;
  }
  return 0;
}

int keccak_final(KeccakState* s, uint8_t* out, size_t outLength) {
  if (s->bitPosition < 0) return 1;
  // With one free bit, the first padding 1 fills the block's last bit, so the closing 1 needs a
  // second block.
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
    // Output longer than the rate comes in rate-sized pieces with a permutation between them, none
    // after the last.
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
