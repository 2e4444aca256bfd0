// One round of Keccak-f[1600] over 25 lanes of any type that offers ^, ~x & y and rotateLeft(lane, n):
// 64-bit integers, or 64-bit lanes in vector registers.
#pragma once

#include <cstdint>

#include "signature/keccak_permutation.h"

inline uint64_t rotateLeft(uint64_t v, int n) { return (v << n) | (v >> (64 - n)); }

// One round from a into e, written out lane by lane (lane x + 5y): the unrolled form lets the
// compiler keep the state in registers, which the table-driven loop did not, at a third of the speed.
// Each chi row takes the lanes that pi moves into row y', with their rho rotations.
template <typename Lane> inline void keccakRound(const Lane* a, Lane* e, Lane constant) {
  const Lane c0 = a[0] ^ a[5] ^ a[10] ^ a[15] ^ a[20];
  const Lane c1 = a[1] ^ a[6] ^ a[11] ^ a[16] ^ a[21];
  const Lane c2 = a[2] ^ a[7] ^ a[12] ^ a[17] ^ a[22];
  const Lane c3 = a[3] ^ a[8] ^ a[13] ^ a[18] ^ a[23];
  const Lane c4 = a[4] ^ a[9] ^ a[14] ^ a[19] ^ a[24];
  const Lane d0 = c4 ^ rotateLeft(c1, 1);
  const Lane d1 = c0 ^ rotateLeft(c2, 1);
  const Lane d2 = c1 ^ rotateLeft(c3, 1);
  const Lane d3 = c2 ^ rotateLeft(c4, 1);
  const Lane d4 = c3 ^ rotateLeft(c0, 1);
  keccakChiRow(e, a[0] ^ d0, rotateLeft(a[6] ^ d1, 44), rotateLeft(a[12] ^ d2, 43), rotateLeft(a[18] ^ d3, 21),
               rotateLeft(a[24] ^ d4, 14));
  e[0] ^= constant;
  keccakChiRow(e + 5, rotateLeft(a[3] ^ d3, 28), rotateLeft(a[9] ^ d4, 20), rotateLeft(a[10] ^ d0, 3),
               rotateLeft(a[16] ^ d1, 45), rotateLeft(a[22] ^ d2, 61));
  keccakChiRow(e + 10, rotateLeft(a[1] ^ d1, 1), rotateLeft(a[7] ^ d2, 6), rotateLeft(a[13] ^ d3, 25),
               rotateLeft(a[19] ^ d4, 8), rotateLeft(a[20] ^ d0, 18));
  keccakChiRow(e + 15, rotateLeft(a[4] ^ d4, 27), rotateLeft(a[5] ^ d0, 36), rotateLeft(a[11] ^ d1, 10),
               rotateLeft(a[17] ^ d2, 15), rotateLeft(a[23] ^ d3, 56));
  keccakChiRow(e + 20, rotateLeft(a[2] ^ d2, 62), rotateLeft(a[8] ^ d3, 55), rotateLeft(a[14] ^ d4, 39),
               rotateLeft(a[15] ^ d0, 41), rotateLeft(a[21] ^ d1, 2));
}
