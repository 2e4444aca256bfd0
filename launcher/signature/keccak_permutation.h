// The forms of the Keccak-f[1600] permutation over the 200 state bytes (25 little-endian lanes).
// All give the same bytes; the sponge picks the one that suits the build's registers and the CPU.
#pragma once

#include <cstdint>

inline constexpr uint64_t kKeccakRoundConstants[24] = {
    0x0000000000000001ULL, 0x0000000000008082ULL, 0x800000000000808AULL, 0x8000000080008000ULL, 0x000000000000808BULL,
    0x0000000080000001ULL, 0x8000000080008081ULL, 0x8000000000008009ULL, 0x000000000000008AULL, 0x0000000000000088ULL,
    0x0000000080008009ULL, 0x000000008000000AULL, 0x000000008000808BULL, 0x800000000000008BULL, 0x8000000000008089ULL,
    0x8000000000008003ULL, 0x8000000000008002ULL, 0x8000000000000080ULL, 0x000000000000800AULL, 0x800000008000000AULL,
    0x8000000080008081ULL, 0x8000000000008080ULL, 0x0000000080000001ULL, 0x8000000080008008ULL};

// One row of chi over the five words that rho and pi bring into it: 64-bit lanes, or the even or odd
// halves of lanes in the interleaved form.
template <typename Word> inline void keccakChiRow(Word* e, Word b0, Word b1, Word b2, Word b3, Word b4) {
  e[0] = b0 ^ (~b1 & b2);
  e[1] = b1 ^ (~b2 & b3);
  e[2] = b2 ^ (~b3 & b4);
  e[3] = b3 ^ (~b4 & b0);
  e[4] = b4 ^ (~b0 & b1);
}

// Lanes held as 64-bit words: the form for 64-bit registers.
void keccakPermuteLanes64(uint8_t state[200]);
// XORs `blocks` whole 136-byte blocks of data into the state, one permutation after each.
void keccakAbsorbLanes64(uint8_t state[200], const uint8_t* data, uint64_t blocks);

// Each lane held as two 32-bit words, one with its even bits and one with its odd bits, so a lane
// rotation is two 32-bit rotations: the form for 32-bit registers.
void keccakPermuteInterleaved32(uint8_t state[200]);
void keccakAbsorbInterleaved32(uint8_t state[200], const uint8_t* data, uint64_t blocks);

// Each lane in an SSE2 register: the fast form for 32-bit x86, to be run only on CPUs with SSE2
// (on other architectures these do nothing).
void keccakPermuteSse2(uint8_t state[200]);
void keccakAbsorbSse2(uint8_t state[200], const uint8_t* data, uint64_t blocks);
