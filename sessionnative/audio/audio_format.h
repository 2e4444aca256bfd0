// The mix format of the audio endpoint, turned into the 16-bit integer samples the Java side takes.
#pragma once

#include <cstdint>

enum class SampleKind { Pcm, Float, Other }; // an extensible format's subtype

// The fields of a WAVEFORMATEX (and, for tag 0xFFFE, of its extensible part) that coercion touches.
struct MixFormat {
  uint16_t formatTag = 0;
  uint16_t channels = 0;
  uint32_t samplesPerSecond = 0;
  uint32_t averageBytesPerSecond = 0;
  uint16_t blockAlign = 0;
  uint16_t bitsPerSample = 0;
  uint16_t validBitsPerSample = 0;        // extensible only
  SampleKind subtype = SampleKind::Other; // extensible only
};

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatFloat = 3;
constexpr uint16_t kFormatExtensible = 0xFFFE;

enum class Coercion { Done, UnknownSubtype, UnknownTag };
// Float formats become 16-bit PCM with the block align and byte rate to match; other formats are
// refused (and left unchanged).
Coercion coerceToInt16(MixFormat& format);
