// Lanes held in SSE2 registers, one 64-bit lane in the low half of each: 32-bit x86 has no 64-bit
// integer registers, but every CPU since the Pentium 4 has these, with 64-bit XOR, AND-NOT and
// shifts. This file alone is compiled for SSE2 (nothing else here may be shared with other files),
// and the sponge runs it only where the CPU reports SSE2.
#include "signature/keccak_permutation.h"

#if defined(__SSE2__)

#include <emmintrin.h>

#include "signature/keccak_round.h"

namespace {

struct SseLane {
  __m128i v;
};
struct InvertedSseLane {
  __m128i v;
};

inline SseLane operator^(SseLane a, SseLane b) { return {_mm_xor_si128(a.v, b.v)}; }
inline SseLane& operator^=(SseLane& a, SseLane b) { return a = a ^ b; }
// ~a & b in one instruction.
inline InvertedSseLane operator~(SseLane a) { return {a.v}; }
inline SseLane operator&(InvertedSseLane a, SseLane b) { return {_mm_andnot_si128(a.v, b.v)}; }
inline SseLane rotateLeft(SseLane a, int n) {
  return {_mm_or_si128(_mm_slli_epi64(a.v, n), _mm_srli_epi64(a.v, 64 - n))};
}

// The state bytes are the lanes in little-endian order, as x86 keeps them.
inline SseLane loadLane(const uint8_t* p) { return {_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))}; }
inline void storeLane(uint8_t* p, SseLane lane) { _mm_storel_epi64(reinterpret_cast<__m128i*>(p), lane.v); }

void permuteLanes(SseLane a[25]) {
  SseLane e[25];
  for (int r = 0; r < 24; r += 2) {
    keccakRound(a, e, loadLane(reinterpret_cast<const uint8_t*>(&kKeccakRoundConstants[r])));
    keccakRound(e, a, loadLane(reinterpret_cast<const uint8_t*>(&kKeccakRoundConstants[r + 1])));
  }
}

} // namespace

// 32-bit Windows promises only 4-byte stack alignment; the lanes on the stack need 16.
__attribute__((force_align_arg_pointer)) void keccakPermuteSse2(uint8_t state[200]) {
  SseLane lanes[25];
  for (int i = 0; i < 25; ++i) lanes[i] = loadLane(state + 8 * i);
  permuteLanes(lanes);
  for (int i = 0; i < 25; ++i) storeLane(state + 8 * i, lanes[i]);
}

__attribute__((force_align_arg_pointer)) void keccakAbsorbSse2(uint8_t state[200], const uint8_t* data,
                                                               uint64_t blocks) {
  SseLane lanes[25];
  for (int i = 0; i < 25; ++i) lanes[i] = loadLane(state + 8 * i);
  for (uint64_t b = 0; b < blocks; ++b, data += 136) {
    for (int i = 0; i < 17; ++i) lanes[i] ^= loadLane(data + 8 * i);
    permuteLanes(lanes);
  }
  for (int i = 0; i < 25; ++i) storeLane(state + 8 * i, lanes[i]);
}

#else

void keccakPermuteSse2(uint8_t*) {}
void keccakAbsorbSse2(uint8_t*, const uint8_t*, uint64_t) {}

#endif
