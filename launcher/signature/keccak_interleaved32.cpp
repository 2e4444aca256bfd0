#include "signature/keccak_permutation.h"

namespace {

// Lane i (x + 5y) as its even bits (bit 2j of the lane is bit j of even[i]) and its odd bits.
struct InterleavedLanes {
  uint32_t even[25];
  uint32_t odd[25];
};

struct InterleavedConstant {
  uint32_t even;
  uint32_t odd;
};

constexpr uint32_t everyOtherBit(uint64_t v, int first) {
  uint32_t r = 0;
  for (int j = 0; j < 32; ++j) r |= static_cast<uint32_t>((v >> (2 * j + first)) & 1) << j;
  return r;
}

struct InterleavedConstants {
  InterleavedConstant round[24];
};

constexpr InterleavedConstants interleaveConstants() {
  InterleavedConstants c{};
  for (int r = 0; r < 24; ++r)
    c.round[r] = {everyOtherBit(kKeccakRoundConstants[r], 0), everyOtherBit(kKeccakRoundConstants[r], 1)};
  return c;
}

constexpr InterleavedConstants kRoundConstants = interleaveConstants();

template <int N> inline uint32_t rotateLeft(uint32_t v) {
  constexpr int n = N % 32;
  if constexpr (n == 0)
    return v;
  else
    return (v << n) | (v >> (32 - n));
}

// A 64-bit rotation by R in interleaved form: an even R rotates both halves by R / 2; an odd R also
// swaps them, the odd bits moving onto even positions one step further on.
template <int R> inline void rotateLane(uint32_t even, uint32_t odd, uint32_t& outEven, uint32_t& outOdd) {
  if constexpr (R % 2 == 0) {
    outEven = rotateLeft<R / 2>(even);
    outOdd = rotateLeft<R / 2>(odd);
  } else {
    outEven = rotateLeft<R / 2 + 1>(odd);
    outOdd = rotateLeft<R / 2>(even);
  }
}

// One output row of rho, pi and chi: source lane Sk (its column's theta term added) rotated by Rk
// becomes the k-th lane of the row. The pairs are those of the 64-bit form.
template <int S0, int R0, int S1, int R1, int S2, int R2, int S3, int R3, int S4, int R4>
inline void row(const InterleavedLanes& a, const uint32_t* dEven, const uint32_t* dOdd, uint32_t* outEven,
                uint32_t* outOdd) {
  uint32_t e0, e1, e2, e3, e4, o0, o1, o2, o3, o4;
  rotateLane<R0>(a.even[S0] ^ dEven[S0 % 5], a.odd[S0] ^ dOdd[S0 % 5], e0, o0);
  rotateLane<R1>(a.even[S1] ^ dEven[S1 % 5], a.odd[S1] ^ dOdd[S1 % 5], e1, o1);
  rotateLane<R2>(a.even[S2] ^ dEven[S2 % 5], a.odd[S2] ^ dOdd[S2 % 5], e2, o2);
  rotateLane<R3>(a.even[S3] ^ dEven[S3 % 5], a.odd[S3] ^ dOdd[S3 % 5], e3, o3);
  rotateLane<R4>(a.even[S4] ^ dEven[S4 % 5], a.odd[S4] ^ dOdd[S4 % 5], e4, o4);
  keccakChiRow(outEven, e0, e1, e2, e3, e4);
  keccakChiRow(outOdd, o0, o1, o2, o3, o4);
}

inline void round(const InterleavedLanes& a, InterleavedLanes& e, InterleavedConstant constant) {
  uint32_t cEven[5], cOdd[5], dEven[5], dOdd[5];
  for (int x = 0; x < 5; ++x) {
    cEven[x] = a.even[x] ^ a.even[x + 5] ^ a.even[x + 10] ^ a.even[x + 15] ^ a.even[x + 20];
    cOdd[x] = a.odd[x] ^ a.odd[x + 5] ^ a.odd[x + 10] ^ a.odd[x + 15] ^ a.odd[x + 20];
  }
  // d[x] = c[x - 1] ^ (c[x + 1] rotated by 1).
  for (int x = 0; x < 5; ++x) {
    dEven[x] = cEven[(x + 4) % 5] ^ rotateLeft<1>(cOdd[(x + 1) % 5]);
    dOdd[x] = cOdd[(x + 4) % 5] ^ cEven[(x + 1) % 5];
  }
  row<0, 0, 6, 44, 12, 43, 18, 21, 24, 14>(a, dEven, dOdd, e.even, e.odd);
  e.even[0] ^= constant.even;
  e.odd[0] ^= constant.odd;
  row<3, 28, 9, 20, 10, 3, 16, 45, 22, 61>(a, dEven, dOdd, e.even + 5, e.odd + 5);
  row<1, 1, 7, 6, 13, 25, 19, 8, 20, 18>(a, dEven, dOdd, e.even + 10, e.odd + 10);
  row<4, 27, 5, 36, 11, 10, 17, 15, 23, 56>(a, dEven, dOdd, e.even + 15, e.odd + 15);
  row<2, 62, 8, 55, 14, 39, 15, 41, 21, 2>(a, dEven, dOdd, e.even + 20, e.odd + 20);
}

void permute(InterleavedLanes& a) {
  InterleavedLanes e;
  for (int r = 0; r < 24; r += 2) {
    round(a, e, kRoundConstants.round[r]);
    round(e, a, kRoundConstants.round[r + 1]);
  }
}

// Gathers the even bits of a 32-bit word into its low half and the odd bits into its high half (each
// step swaps two groups of bits, so the steps in reverse order undo it).
inline uint32_t separateBits(uint32_t x) {
  uint32_t t;
  t = (x ^ (x >> 1)) & 0x22222222u, x ^= t ^ (t << 1);
  t = (x ^ (x >> 2)) & 0x0C0C0C0Cu, x ^= t ^ (t << 2);
  t = (x ^ (x >> 4)) & 0x00F000F0u, x ^= t ^ (t << 4);
  t = (x ^ (x >> 8)) & 0x0000FF00u, x ^= t ^ (t << 8);
  return x;
}

inline uint32_t mergeBits(uint32_t x) {
  uint32_t t;
  t = (x ^ (x >> 8)) & 0x0000FF00u, x ^= t ^ (t << 8);
  t = (x ^ (x >> 4)) & 0x00F000F0u, x ^= t ^ (t << 4);
  t = (x ^ (x >> 2)) & 0x0C0C0C0Cu, x ^= t ^ (t << 2);
  t = (x ^ (x >> 1)) & 0x22222222u, x ^= t ^ (t << 1);
  return x;
}

inline uint32_t load32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

inline void store32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// The 8 little-endian bytes of a lane in interleaved form.
inline void loadLane(const uint8_t* p, uint32_t& even, uint32_t& odd) {
  const uint32_t low = separateBits(load32(p));
  const uint32_t high = separateBits(load32(p + 4));
  even = (low & 0xFFFFu) | (high << 16);
  odd = (low >> 16) | (high & 0xFFFF0000u);
}

inline void storeLane(uint8_t* p, uint32_t even, uint32_t odd) {
  store32(p, mergeBits((even & 0xFFFFu) | (odd << 16)));
  store32(p + 4, mergeBits((even >> 16) | (odd & 0xFFFF0000u)));
}

void load(const uint8_t state[200], InterleavedLanes& a) {
  for (int i = 0; i < 25; ++i) loadLane(state + 8 * i, a.even[i], a.odd[i]);
}

void store(const InterleavedLanes& a, uint8_t state[200]) {
  for (int i = 0; i < 25; ++i) storeLane(state + 8 * i, a.even[i], a.odd[i]);
}

} // namespace

void keccakPermuteInterleaved32(uint8_t state[200]) {
  InterleavedLanes a;
  load(state, a);
  permute(a);
  store(a, state);
}

void keccakAbsorbInterleaved32(uint8_t state[200], const uint8_t* data, uint64_t blocks) {
  InterleavedLanes a;
  load(state, a);
  for (uint64_t b = 0; b < blocks; ++b, data += 136) {
    for (int i = 0; i < 17; ++i) {
      uint32_t even, odd;
      loadLane(data + 8 * i, even, odd);
      a.even[i] ^= even;
      a.odd[i] ^= odd;
    }
    permute(a);
  }
  store(a, state);
}
