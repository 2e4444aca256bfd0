// Reading captures back: lines in screen order from bottom-up and top-down pictures, rows addressed
// by their padded stride at 16 and 24 bits, every range checked before a copy (guard values around
// the destination show a write outside it; the sanitizers show a read outside the picture), uniform
// pictures, and layered windows composed into a capture even when they stick out of the desktop.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <vector>

#include "capture/layered_composition.h"
#include "capture/scanline.h"

namespace {

// A picture whose pixel at (column, line) has blue = column, green = line and red = 0x80 (16 bits:
// blue = column, green = line, red = 16 in 5-bit units). Its rows are exactly as long as the stride.
struct Picture {
  std::vector<uint8_t> bytes;
  CaptureBuffer buffer;

  Picture(int32_t width, int32_t height, int32_t bitsPerPixel, bool topDown) {
    const int32_t size = bytesPerPixel(bitsPerPixel);
    buffer.width = width;
    buffer.height = height;
    buffer.bitsPerPixel = bitsPerPixel;
    buffer.stride = dibStride(width, bitsPerPixel);
    buffer.topDown = topDown;
    bytes.assign(static_cast<size_t>(buffer.stride * height), 0xEE); // padding stays 0xEE
    for (int32_t line = 0; line < height; ++line)
      for (int32_t column = 0; column < width; ++column) set(column, line, codedColour(column, line), size);
    buffer.bits = bytes.data();
    buffer.size = bytes.size();
  }

  // 0xRRGGBB; at 16 bits the coordinates go into the five bits each channel keeps.
  uint32_t codedColour(int32_t column, int32_t line) const {
    if (buffer.bitsPerPixel == 16) return 0x800000u | (line << 11) | (column << 3);
    return 0x800000u | (line << 8) | column;
  }

  // What fetchLine answers for that pixel.
  int32_t javaPixel(int32_t column, int32_t line) const {
    if (buffer.bitsPerPixel == 16) return static_cast<int32_t>((column << 3) | (line << 11) | (16u << 19));
    if (buffer.bitsPerPixel == 24) return static_cast<int32_t>(codedColour(column, line));
    return static_cast<int32_t>(codedColour(column, line) | 0x5A000000u);
  }

  uint8_t* pixel(int32_t column, int32_t line) {
    const int64_t row = buffer.topDown ? line : buffer.height - 1 - line;
    return bytes.data() + row * buffer.stride + column * bytesPerPixel(buffer.bitsPerPixel);
  }

  // colour as 0xRRGGBB.
  void set(int32_t column, int32_t line, uint32_t colour, int32_t size) {
    uint8_t* p = pixel(column, line);
    if (size == 2) {
      const uint32_t v = ((colour >> 19 & 0x1F) << 10) | ((colour >> 11 & 0x1F) << 5) | (colour >> 3 & 0x1F);
      p[0] = v & 0xFF;
      p[1] = v >> 8;
      return;
    }
    p[0] = colour & 0xFF;
    p[1] = colour >> 8 & 0xFF;
    p[2] = colour >> 16 & 0xFF;
    if (size == 4) p[3] = 0x5A;
  }
};

constexpr int32_t kGuard = 0x600DF00D;

} // namespace

TEST(CaptureLines, LinesComeInScreenOrderWithOffsetsAtEveryDepth) {
  for (const bool topDown : {false, true})
    for (const int32_t bits : {32, 24, 16}) {
      SCOPED_TRACE(testing::Message() << bits << " bits, " << (topDown ? "top-down" : "bottom-up"));
      // Width 5: 24- and 16-bit rows carry padding (15 -> 16 and 10 -> 12 bytes).
      const Picture picture(5, 4, bits, topDown);
      struct Read {
        int32_t offsetX, offsetY, x, y, count;
      };
      for (const Read& read : {Read{0, 0, 0, 0, 5}, Read{0, 0, 0, 3, 5}, Read{2, 1, 0, 0, 3}, Read{1, 1, 1, 2, 2}}) {
        std::vector<int32_t> dest(read.count, 0);
        ASSERT_TRUE(copyScreenLine(picture.buffer, read.offsetX, read.offsetY, read.x, read.y, read.count, dest.data(),
                                   static_cast<int32_t>(dest.size()), 0));
        for (int32_t i = 0; i < read.count; ++i)
          EXPECT_EQ(dest[i] & 0xFFFFFF, picture.javaPixel(read.offsetX + read.x + i, read.offsetY + read.y) & 0xFFFFFF)
              << "pixel " << i << " of line " << read.offsetY + read.y;
      }
    }
}

TEST(CaptureLines, FourthByteOfTheDestinationStaysBelowThirtyTwoBits) {
  for (const int32_t bits : {24, 16}) {
    const Picture picture(2, 1, bits, false);
    int32_t dest[2] = {static_cast<int32_t>(0xAB000000u), 0x12000000};
    ASSERT_TRUE(copyScreenLine(picture.buffer, 0, 0, 0, 0, 2, dest, 2, 0));
    EXPECT_EQ(static_cast<uint32_t>(dest[0]) >> 24, 0xABu) << bits;
    EXPECT_EQ(static_cast<uint32_t>(dest[1]) >> 24, 0x12u) << bits;
    EXPECT_EQ(dest[1] & 0xFFFFFF, picture.javaPixel(1, 0) & 0xFFFFFF) << bits;
  }
}

TEST(CaptureLines, RangesOutsideAnythingCopyNothing) {
  const Picture picture(4, 3, 32, false);
  struct Case {
    const char* what;
    int32_t offsetX, offsetY, x, y, count, destOffset;
  };
  const Case cases[] = {
      {"negative count", 0, 0, 0, 0, -1, 2},
      {"negative destination offset", 0, 0, 0, 0, 2, -1},
      {"destination too short", 0, 0, 0, 0, 5, 4},
      {"destination offset past the end", 0, 0, 0, 0, 1, 8},
      {"count wrapping the destination offset", 0, 0, 0, 0, INT_MAX, 2},
      {"count past the end of the picture", 2, 0, 0, 0, 3, 0},
      {"negative column", 0, 0, -1, 0, 2, 0},
      {"columns overflowing 32 bits", INT_MAX, 0, INT_MAX, 0, 1, 0},
      {"line below the picture", 0, 0, 0, 3, 1, 0},
      {"line above the picture", 0, 2, 0, -3, 1, 0},
      {"lines overflowing 32 bits", 0, INT_MAX, 0, INT_MAX, 1, 0},
      {"offsets cancelling out past the top", 0, INT_MIN, 0, INT_MIN, 1, 0},
  };
  for (const Case& c : cases) {
    std::vector<int32_t> guarded(2 + 8 + 2, kGuard); // guards, 8 destination ints, guards
    EXPECT_FALSE(
        copyScreenLine(picture.buffer, c.offsetX, c.offsetY, c.x, c.y, c.count, guarded.data() + 2, 8, c.destOffset))
        << c.what;
    for (int32_t value : guarded) ASSERT_EQ(value, kGuard) << c.what;
  }
  int32_t one = kGuard;
  EXPECT_FALSE(copyScreenLine(picture.buffer, 0, 0, 0, 0, 1, nullptr, 1, 0)) << "null destination";
  EXPECT_FALSE(copyScreenLine(CaptureBuffer{}, 0, 0, 0, 0, 1, &one, 1, 0)) << "no capture";
  EXPECT_EQ(one, kGuard);
}

TEST(CaptureLines, RangeComparisonChecksBothArrays) {
  const int32_t a[4] = {1, 2, 3, 4};
  const int32_t b[5] = {9, 1, 2, 3, 5};
  struct Case {
    int32_t aOffset, bOffset, count;
    bool equal;
  };
  const Case cases[] = {
      {0, 1, 3, true},  {0, 1, 4, false},       {0, 0, 0, true},        {3, 4, 1, false},
      {0, 2, 4, false}, {-1, 0, 1, false},      {0, -1, 1, false},      {0, 0, -1, false},
      {4, 5, 0, true},  {1, INT_MAX, 1, false}, {INT_MAX, 0, 2, false}, {2, 3, INT_MAX, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(intRangesEqual(a, 4, c.aOffset, b, 5, c.bOffset, c.count), c.equal)
        << c.aOffset << ", " << c.bOffset << ", " << c.count;
  EXPECT_FALSE(intRangesEqual(nullptr, 0, 0, b, 5, 0, 0));
}

TEST(CaptureLines, UniformPicturesAreJudgedByColourOnly) {
  for (const int32_t bits : {32, 24, 16}) {
    SCOPED_TRACE(bits);
    Picture picture(3, 2, bits, false);
    const int32_t size = bytesPerPixel(bits);
    for (int32_t line = 0; line < 2; ++line)
      for (int32_t column = 0; column < 3; ++column) picture.set(column, line, 0x303030, size);
    EXPECT_TRUE(uniformColour(picture.buffer)) << "row padding holds other bytes";
    if (bits == 32) {
      picture.pixel(2, 1)[3] = 0x00;
      EXPECT_TRUE(uniformColour(picture.buffer)) << "the unused fourth byte differs";
    }
    picture.set(2, 1, 0x303031, size);
    EXPECT_EQ(uniformColour(picture.buffer), bits == 16) << "16 bits cannot tell 0x31 from 0x30";
    picture.set(2, 1, 0x403030, size);
    EXPECT_FALSE(uniformColour(picture.buffer));
  }
  EXPECT_TRUE(uniformColour(CaptureBuffer{}));
}

TEST(LayeredComposition, WindowStickingOutOnEverySideStaysInsideBothPictures) {
  // A 10 x 8 desktop at (10, 20) and a maximized window, 4 pixels larger on every side. The scratch
  // (desktop-sized) holds the window's rows and columns 0 to 7 and 0 to 9; of these, rows 4 to 7 and
  // columns 4 to 9 are on the desktop, at its columns 0 to 5.
  const DesktopRect desktop{10, 20, 20, 28};
  for (const int32_t bits : {32, 24, 16}) {
    SCOPED_TRACE(bits);
    Picture scratch(10, 8, bits, false);
    Picture capture(10, 8, bits, false);
    const int32_t size = bytesPerPixel(bits);
    for (int32_t line = 0; line < 8; ++line)
      for (int32_t column = 0; column < 10; ++column) {
        scratch.set(column, line, 0x101010 * (column + 1) + 0x080000 * line, size);
        capture.set(column, line, 0x000000, size);
      }
    scratch.set(5, 5, kLayeredFillColour, size);
    scratch.set(6, 5, 0x555555, size);
    const LayeredWindow window{{6, 16, 24, 32}, true, 0x555555};

    EXPECT_EQ(composeLayeredWindow(scratch.buffer, capture.bytes.data(), capture.buffer, desktop, window), 4 * 6 - 2);
    for (int32_t line = 0; line < 8; ++line)
      for (int32_t column = 0; column < 10; ++column) {
        const bool drawn = line < 4 && column < 6 && !(line == 1 && (column == 1 || column == 2));
        const uint8_t* got = capture.pixel(column, line);
        const uint8_t* from = drawn ? scratch.pixel(column + 4, line + 4) : nullptr;
        if (drawn)
          EXPECT_TRUE(got[0] == from[0] && got[1] == from[1]) << column << ", " << line;
        else
          EXPECT_EQ(got[0] | got[1], 0) << column << ", " << line;
      }
  }
}

TEST(LayeredComposition, FillAndColourKeyLeaveTheCaptureBeneath) {
  const DesktopRect desktop{0, 0, 4, 3};
  for (const int32_t bits : {32, 24, 16}) {
    SCOPED_TRACE(bits);
    Picture scratch(4, 3, bits, false);
    Picture capture(4, 3, bits, false);
    const int32_t size = bytesPerPixel(bits);
    for (int32_t line = 0; line < 3; ++line)
      for (int32_t column = 0; column < 4; ++column) {
        scratch.set(column, line, kLayeredFillColour, size);
        capture.set(column, line, 0x000000, size);
      }
    // The window is 2 x 2 at (1, 1), partly off the right edge of the 4 x 3 desktop: (1..2, 1..2).
    scratch.set(0, 0, 0xC08040, size); // window (0, 0) -> screen (1, 1): copied
    scratch.set(1, 0, 0x00FF00, size); // its colour key -> screen (2, 1) keeps what lay beneath
    scratch.set(0, 1, 0xC08040, size); // -> screen (1, 2): copied
    // window (1, 1) stays the fill colour -> screen (2, 2) untouched
    const LayeredWindow window{{1, 1, 3, 3}, true, 0x00FF00};

    EXPECT_EQ(composeLayeredWindow(scratch.buffer, capture.bytes.data(), capture.buffer, desktop, window), 2);
    EXPECT_NE(capture.pixel(1, 1)[0] | capture.pixel(1, 1)[1], 0);
    EXPECT_NE(capture.pixel(1, 2)[0] | capture.pixel(1, 2)[1], 0);
    for (const auto& untouched : {std::pair<int, int>{2, 1}, {2, 2}, {0, 0}, {3, 2}})
      EXPECT_EQ(
          capture.pixel(untouched.first, untouched.second)[0] | capture.pixel(untouched.first, untouched.second)[1], 0)
          << untouched.first << ", " << untouched.second;
  }
}
