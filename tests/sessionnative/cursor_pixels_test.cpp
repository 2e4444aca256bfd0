// Cursor pictures from their masks, their signature, and the surface they are drawn in.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cursor/cursor_pixels.h"

namespace {

constexpr uint32_t kWhite = 0x00FFFFFF;
constexpr uint32_t kBlack = 0x00000000;

// Pixels as drawn: first the AND mask (white where set), then the XOR picture combined by
// exclusive or.
std::vector<uint32_t> drawn(const std::vector<uint32_t>& andMask, const std::vector<uint32_t>& xorPicture,
                            AndMask& mask) {
  mask = readAndMask(andMask.data(), andMask.size());
  std::vector<uint32_t> pixels(andMask.size());
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = andMask[i] ^ xorPicture[i];
  return pixels;
}

} // namespace

TEST(CursorPixels, SignatureIsFnv1aOfTheBytes) {
  const struct {
    const char* bytes;
    uint32_t hash;
  } cases[] = {{"", 0x811C9DC5u}, {"a", 0xE40C292Cu}, {"foobar", 0xBF9CF968u}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(fnv1a32(reinterpret_cast<const uint8_t*>(c.bytes), std::strlen(c.bytes)), c.hash);
  }
}

// Where the AND bit is set the screen shows through, whatever colour the XOR picture leaves there
// (kept for the caller); where it is clear the pixel is opaque.
TEST(CursorPixels, AlphaFollowsTheAndMask) {
  AndMask mask;
  std::vector<uint32_t> pixels =
      drawn({kWhite, kWhite, kBlack, kBlack}, {kBlack, 0x00123456, 0x00FF0000, kBlack}, mask);
  ASSERT_FALSE(mask.allSet);
  applyAndMaskAlpha(pixels.data(), pixels.size(), mask);
  EXPECT_EQ(pixels, (std::vector<uint32_t>{0x00FFFFFF, 0x00EDCBA9, 0xFFFF0000, 0xFF000000}));
}

// A text cursor draws only by inverting: its AND mask is set everywhere. What it inverts comes out
// opaque black, the rest transparent.
TEST(CursorPixels, CursorThatOnlyInvertsShowsBlackWhereItInverts) {
  AndMask mask;
  std::vector<uint32_t> pixels = drawn({kWhite, kWhite, kWhite}, {kWhite, kBlack, kWhite}, mask);
  ASSERT_TRUE(mask.allSet);
  applyAndMaskAlpha(pixels.data(), pixels.size(), mask);
  EXPECT_EQ(pixels, (std::vector<uint32_t>{0xFF000000, 0x00000000, 0xFF000000}));
}

// A remake that fails must not leave its size behind: the next call with that size would take the
// destroyed surface for a good one and draw into it.
TEST(CursorPixels, FailedSurfaceRemakeIsTriedAgainNextTime) {
  SurfaceSize size;
  std::string log;
  bool makeWorks = true;
  const auto destroy = [&] { log += "destroy "; };
  const auto make = [&] {
    log += "make ";
    return makeWorks;
  };
  EXPECT_TRUE(keepSurfaceSize(size, 32, 32, destroy, make));
  EXPECT_TRUE(keepSurfaceSize(size, 32, 32, destroy, make));
  EXPECT_EQ(log, "destroy make ");

  log.clear();
  makeWorks = false;
  EXPECT_FALSE(keepSurfaceSize(size, 48, 48, destroy, make));
  EXPECT_FALSE(keepSurfaceSize(size, 48, 48, destroy, make));
  makeWorks = true;
  EXPECT_TRUE(keepSurfaceSize(size, 48, 48, destroy, make));
  EXPECT_EQ(log, "destroy make destroy make destroy make ");
  EXPECT_EQ(size.width, 48);
  EXPECT_EQ(size.height, 48);
}
