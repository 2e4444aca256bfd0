#include "splash/splash_tiles.h"

namespace {

constexpr int kRows = kProgressStripHeight;

uint32_t blend(uint32_t from, uint32_t to, int step, int steps) {
  uint32_t out = 0xff000000u;
  for (int shift = 0; shift < 24; shift += 8) {
    const int a = static_cast<int>((from >> shift) & 0xff);
    const int b = static_cast<int>((to >> shift) & 0xff);
    out |= static_cast<uint32_t>(a + (b - a) * step / steps) << shift;
  }
  return out;
}

struct BarColours {
  uint32_t top, bodyFrom, bodyTo, bottom, edgeFrom, edgeTo;
};

// A bar tile: a light top row, a vertical gradient, a dark bottom row, and a darker last column
// that marks where the bar ends.
TilePixels barTile(const BarColours& c) {
  TilePixels tile{4, kRows, std::vector<uint32_t>(4 * kRows)};
  for (int row = 0; row < kRows; ++row) {
    uint32_t body = row == 0 ? c.top : row == kRows - 1 ? c.bottom : blend(c.bodyFrom, c.bodyTo, row - 1, kRows - 3);
    for (int col = 0; col < 3; ++col) tile.argb[row * 4 + col] = 0xff000000u | body;
    tile.argb[row * 4 + 3] = blend(c.edgeFrom, c.edgeTo, row, kRows - 1);
  }
  return tile;
}

// Light and dark bands slanting one pixel per row; the tile is one period wide, so tiles placed
// side by side continue the stripes.
TilePixels marqueeTile() {
  TilePixels tile{kMarqueePeriod, kRows, std::vector<uint32_t>(kMarqueePeriod * kRows)};
  for (int row = 0; row < kRows; ++row) {
    const uint32_t light = blend(0xbecdf5, 0x7f9deb, row, kRows - 1);
    const uint32_t dark = blend(0x4e77e3, 0x2457dd, row, kRows - 1);
    for (int col = 0; col < kMarqueePeriod; ++col) {
      const bool inLightBand = (col + kMarqueePeriod - row % kMarqueePeriod) % kMarqueePeriod < kMarqueePeriod / 2;
      tile.argb[row * kMarqueePeriod + col] = inLightBand ? light : dark;
    }
  }
  return tile;
}

} // namespace

int stripTileWidth(StripTile tile) { return stripTilePixels(tile).width; }

const TilePixels& stripTilePixels(StripTile tile) {
  static const TilePixels done = barTile({0xbecdf5, 0x83a0eb, 0x3362df, 0x0c3bb4, 0x5179e4, 0x1140b7});
  static const TilePixels remaining = barTile({0xdadada, 0x929292, 0xb2b2b2, 0x737373, 0x767676, 0xa5a5a5});
  static const TilePixels marquee = marqueeTile();
  switch (tile) {
  case StripTile::Done:
    return done;
  case StripTile::Remaining:
    return remaining;
  default:
    return marquee;
  }
}
