// What the splash's progress strip shows for a value and where its window goes.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "splash/splash_layout.h"
#include "splash/splash_tiles.h"

namespace {

// Which tile and tile column ends up in each strip column (later tiles cover earlier ones).
struct Column {
  StripTile tile;
  int tileColumn;
};
// Builds the strip column by column from the placements in their order, so a later tile overwrites
// an earlier one. A column no tile reaches stays nullopt, which the callers report as a gap. Each
// placement must also fit within 0 to width.
std::vector<std::optional<Column>> stripColumns(int progress, int width, int offset = 0) {
  std::vector<std::optional<Column>> columns(width);
  for (const TilePlacement& t : progressStripTiles(progress, width, offset)) {
    EXPECT_GE(t.x, 0);
    EXPECT_LE(t.x + t.width, width) << "tile drawn past the strip";
    for (int i = 0; i < t.width; ++i) columns[t.x + i] = Column{t.tile, t.sourceX + i};
  }
  return columns;
}

// The boundary is the width times the value over 100, truncated: 50 of 367 is 183.5 and gives 183,
// 1 of 367 gives 3, and 99 of 367 gives 363. Every column left of it must be Done and every other
// column Remaining.
TEST(SplashStrip, DeterminateBarSplitsAtTheBoundary) {
  struct Case {
    int progress, width, boundary;
  };
  for (const Case c : {Case{0, 100, 0},
                       {100, 100, 100},
                       {50, 100, 50},
                       {50, 367, 183},
                       {1, 367, 3},
                       {99, 367, 363},
                       {100, 367, 367},
                       {33, 10, 3},
                       {100, 1, 1}}) {
    SCOPED_TRACE(testing::Message() << c.progress << "% of " << c.width);
    EXPECT_EQ(progressBoundary(c.progress, c.width), c.boundary);
    const auto columns = stripColumns(c.progress, c.width);
    for (int x = 0; x < c.width; ++x) {
      ASSERT_TRUE(columns[x].has_value()) << "gap at " << x;
      EXPECT_EQ(columns[x]->tile, x < c.boundary ? StripTile::Done : StripTile::Remaining) << "at " << x;
    }
  }
}

// Column 3 is the last of the four-pixel done tile; at 50 of 200 it may appear at most once among
// the 100 done columns, so only the bar's final tile shows it.
TEST(SplashStrip, OnlyTheBarsLastTileShowsItsDarkerEdge) {
  const auto columns = stripColumns(50, 200);
  int edges = 0;
  for (int x = 0; x < 100; ++x) edges += columns[x]->tileColumn == 3 ? 1 : 0;
  EXPECT_LE(edges, 1);
}

// The clock gives the offset that as many single steps from 0 would give, one step per 30 ms.
TEST(SplashStrip, MarqueeTakesOneStepPerThirtyMilliseconds) {
  // Both the first and the last millisecond of each 30 ms slot must give the offset that the same
  // number of nextMarqueeOffset steps from 0 gives.
  int stepped = 0;
  for (unsigned step = 0; step < 40; ++step) {
    EXPECT_EQ(marqueeOffsetAfter(step * kMarqueeStepMs), stepped) << step;
    EXPECT_EQ(marqueeOffsetAfter(step * kMarqueeStepMs + kMarqueeStepMs - 1), stepped) << step;
    stepped = nextMarqueeOffset(stepped);
  }
}

TEST(SplashStrip, MarqueeCoversTheStripAndMovesOnePixelPerStep) {
  // The widths lie below, at and above one ten-column period, plus a full strip. After each step
  // every column must be a Marquee tile.
  for (const int width : {1, 9, 10, 11, 367}) {
    int offset = 0;
    auto before = stripColumns(kMarqueeProgress, width, offset);
    for (int step = 0; step < 25; ++step) {
      offset = nextMarqueeOffset(offset);
      ASSERT_GE(offset, 0);
      ASSERT_LE(offset, kMarqueePeriod);
      const auto after = stripColumns(kMarqueeProgress, width, offset);
      for (int x = 0; x < width; ++x) {
        ASSERT_TRUE(after[x].has_value()) << width << " gap at " << x;
        EXPECT_EQ(after[x]->tile, StripTile::Marquee);
      }
      // Offsets 10 and 0 place the tiles a whole period apart, so the wrap holds the stripes still
      // for one step; every other step shifts them right by one column.
      for (int x = 1; x < width; ++x) {
        // The comparison starts at x = 1 because column 0 has no left neighbour to take its tile
        // column from.
        const auto& expected = offset == 0 ? before[x] : before[x - 1];
        EXPECT_EQ(after[x]->tileColumn, expected->tileColumn) << width << " at " << x << ", offset " << offset;
      }
      before = after;
    }
  }
}

TEST(SplashStrip, OtherValuesDrawNothing) {
  // These values give an empty placement list whatever the width or offset.
  for (const int value : {kNoProgress, -2, -99, 101, 1000}) EXPECT_TRUE(progressStripTiles(value, 100, 3).empty());
}

TEST(SplashGeometry, WindowSizeAndPlacement) {
  // A border of 4 adds 8 to each side length: 360 by 200 becomes 368 by 208. Any value but
  // kNoProgress, -1 and -5 included, adds the 18-row strip, giving 226.
  const SplashSize framed = framedPictureSize(360, 200, 4);
  EXPECT_EQ(framed.width, 368);
  EXPECT_EQ(framed.height, 208);
  EXPECT_EQ(splashWindowHeight(framed, kNoProgress), 208);
  for (const int value : {-1, 0, 50, 100, -5}) EXPECT_EQ(splashWindowHeight(framed, value), 226);

  struct Case {
    SplashRect area;
    SplashSize size;
    SplashPoint expected;
  };
  // The point is the area's left plus right minus the size, halved, and likewise for top and
  // bottom: (1280 - 368) / 2 = 456. The left monitor gives (-1920 + 0 - 300) / 2 = -1110, and 101
  // by 101 gives 40, with 40.5 truncated.
  for (const Case& c : {Case{{0, 0, 1280, 1024}, {368, 208}, {456, 408}},
                        Case{{-1920, 0, 0, 1080}, {300, 30}, {-1110, 525}}, // a monitor left of the primary
                        Case{{0, 0, 101, 101}, {20, 20}, {40, 40}}}) {
    const SplashPoint p = centredOn(c.area, c.size);
    EXPECT_EQ(p.x, c.expected.x);
    EXPECT_EQ(p.y, c.expected.y);
  }
}

TEST(SplashGeometry, PictureSplashFromWindowsXpOn) {
  struct Case {
    unsigned major, minor;
    bool image;
  };
  // Version 5.1 is the first that takes the picture splash; 5.0 and 4.10 do not.
  for (const Case c : {Case{4, 10, false}, {5, 0, false}, {5, 1, true}, {5, 2, true}, {6, 0, true}, {10, 0, true}}) {
    EXPECT_EQ(isImageSplashVersion(c.major, c.minor), c.image) << c.major << "." << c.minor;
  }
}

TEST(SplashTiles, DocumentedColoursAtTheirPlaces) {
  const TilePixels& done = stripTilePixels(StripTile::Done);
  const TilePixels& remaining = stripTilePixels(StripTile::Remaining);
  const TilePixels& marquee = stripTilePixels(StripTile::Marquee);
  ASSERT_EQ(done.width, 4);
  ASSERT_EQ(remaining.width, 4);
  ASSERT_EQ(marquee.width, kMarqueePeriod);
  for (const TilePixels* t : {&done, &remaining, &marquee}) {
    ASSERT_EQ(t->height, kProgressStripHeight);
    ASSERT_EQ(t->argb.size(), static_cast<size_t>(t->width * t->height));
    for (const uint32_t p : t->argb) EXPECT_EQ(p >> 24, 0xffu) << "tiles are opaque";
  }
  // The mask drops the alpha byte, so the colour checks compare only red, green and blue.
  auto rgb = [](const TilePixels& t, int x, int y) { return t.argb[y * t.width + x] & 0xffffff; };
  EXPECT_EQ(rgb(done, 0, 0), 0xbecdf5u);
  EXPECT_EQ(rgb(done, 1, 1), 0x83a0ebu);
  EXPECT_EQ(rgb(done, 1, 16), 0x3362dfu);
  EXPECT_EQ(rgb(done, 2, 17), 0x0c3bb4u);
  EXPECT_EQ(rgb(done, 3, 0), 0x5179e4u);
  EXPECT_EQ(rgb(done, 3, 17), 0x1140b7u);
  EXPECT_EQ(rgb(remaining, 0, 0), 0xdadadau);
  EXPECT_EQ(rgb(remaining, 0, 1), 0x929292u);
  EXPECT_EQ(rgb(remaining, 0, 16), 0xb2b2b2u);
  EXPECT_EQ(rgb(remaining, 0, 17), 0x737373u);
  EXPECT_EQ(rgb(remaining, 3, 0), 0x767676u);
  EXPECT_EQ(rgb(remaining, 3, 17), 0xa5a5a5u);
  // Light and dark bands in every row of the marquee.
  for (int y = 0; y < kProgressStripHeight; ++y) {
    int light = 0;
    // A pixel counts as light when its red channel exceeds 0x70; exactly half of each row's period
    // must be light.
    for (int x = 0; x < kMarqueePeriod; ++x) light += (rgb(marquee, x, y) & 0xff0000) > 0x700000 ? 1 : 0;
    EXPECT_EQ(light, kMarqueePeriod / 2) << "row " << y;
  }
}

} // namespace
