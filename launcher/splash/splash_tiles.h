// The built-in pictures the progress strip is drawn from: 18 rows each, opaque 0xAARRGGBB.
#pragma once

#include <cstdint>
#include <vector>

#include "splash/splash_layout.h"

struct TilePixels {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> argb; // row after row, top row first
};

int stripTileWidth(StripTile tile);
const TilePixels& stripTilePixels(StripTile tile);
