// The endpoint's mix format as the Java side gets it: float samples become 16-bit integers with the
// block align and byte rate to match; formats that cannot be coerced are refused unchanged.
#include <gtest/gtest.h>

#include "audio/audio_format.h"

namespace {

MixFormat format(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits,
                 SampleKind subtype = SampleKind::Other) {
  MixFormat f;
  f.formatTag = tag;
  f.channels = channels;
  f.samplesPerSecond = rate;
  f.bitsPerSample = bits;
  f.blockAlign = static_cast<uint16_t>(channels * bits / 8);
  f.averageBytesPerSecond = f.blockAlign * rate;
  f.validBitsPerSample = bits;
  f.subtype = subtype;
  return f;
}

} // namespace

TEST(AudioFormat, FloatMixFormatsBecomeSixteenBitIntegers) {
  struct Case {
    const char* name;
    MixFormat in;
    uint16_t tag;
  };
  for (const Case& c : {Case{"float stereo 48 kHz", format(kFormatFloat, 2, 48000, 32), kFormatPcm},
                        Case{"extensible float 5.1 44.1 kHz",
                             format(kFormatExtensible, 6, 44100, 32, SampleKind::Float), kFormatExtensible}}) {
    SCOPED_TRACE(c.name);
    MixFormat f = c.in;
    ASSERT_EQ(coerceToInt16(f), Coercion::Done);
    EXPECT_EQ(f.formatTag, c.tag);
    EXPECT_EQ(f.bitsPerSample, 16);
    EXPECT_EQ(f.blockAlign, c.in.channels * 2);
    EXPECT_EQ(f.averageBytesPerSecond, c.in.samplesPerSecond * c.in.channels * 2);
    EXPECT_EQ(f.samplesPerSecond, c.in.samplesPerSecond);
    if (c.tag == kFormatExtensible) {
      EXPECT_EQ(f.validBitsPerSample, 16);
      EXPECT_EQ(f.subtype, SampleKind::Pcm);
    }
  }
}

TEST(AudioFormat, OtherFormatsAreRefusedUnchanged) {
  struct Case {
    MixFormat in;
    Coercion expected;
  };
  for (const Case& c : {Case{format(kFormatExtensible, 2, 48000, 24, SampleKind::Pcm), Coercion::UnknownSubtype},
                        Case{format(kFormatExtensible, 2, 48000, 32, SampleKind::Other), Coercion::UnknownSubtype},
                        Case{format(kFormatPcm, 2, 44100, 16), Coercion::UnknownTag},
                        Case{format(0x55, 2, 44100, 0), Coercion::UnknownTag}}) {
    MixFormat f = c.in;
    EXPECT_EQ(coerceToInt16(f), c.expected);
    EXPECT_EQ(f.bitsPerSample, c.in.bitsPerSample);
    EXPECT_EQ(f.blockAlign, c.in.blockAlign);
  }
}
