/*
 * Rewrites a float mix format in place as 16-bit PCM: first the tag or extensible subtype, then
 * sample size, block align and byte rate, so 2 channels at 48000 Hz give a block align of 4 and
 * 192000 bytes a second.
 */
#include "audio/audio_format.h"

Coercion coerceToInt16(MixFormat& format) {
  if (format.formatTag == kFormatFloat) {
    format.formatTag = kFormatPcm;
  } else if (format.formatTag == kFormatExtensible) {
    if (format.subtype != SampleKind::Float) return Coercion::UnknownSubtype;
    format.subtype = SampleKind::Pcm;
    format.validBitsPerSample = 16;
  } else {
    return Coercion::UnknownTag;
  }
  format.bitsPerSample = 16;
  format.blockAlign = static_cast<uint16_t>(format.channels * 16 / 8);
  format.averageBytesPerSecond = format.blockAlign * format.samplesPerSecond;
  return Coercion::Done;
}
