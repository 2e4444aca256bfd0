#include "splash/splash_layout.h"

#include <algorithm>

#include "splash/splash_tiles.h"

bool isImageSplashVersion(unsigned major, unsigned minor) { return major > 5 || (major == 5 && minor != 0); }

SplashSize framedPictureSize(int pictureWidth, int pictureHeight, int border) {
  return {pictureWidth + 2 * border, pictureHeight + 2 * border};
}

bool showsProgressStrip(int progress) { return progress != kNoProgress; }

int splashWindowHeight(SplashSize framed, int progress) {
  return framed.height + (showsProgressStrip(progress) ? kProgressStripHeight : 0);
}

SplashPoint centredOn(const SplashRect& area, SplashSize size) {
  return {(area.left + area.right - size.width) / 2, (area.top + area.bottom - size.height) / 2};
}

int nextMarqueeOffset(int offset) {
  const int next = offset + 1;
  return next > kMarqueePeriod ? 0 : next;
}

int marqueeOffsetAfter(unsigned elapsedMs) {
  return static_cast<int>(elapsedMs / kMarqueeStepMs % (kMarqueePeriod + 1));
}

int progressBoundary(int progress, int stripWidth) {
  // 64-bit product: a very wide virtual screen times 100 still fits.
  return progress >= 100 ? stripWidth : static_cast<int>(static_cast<long long>(stripWidth) * progress / 100);
}

namespace {

// Clips a tile of tileWidth columns placed at x to the columns [0, limit).
void addClipped(std::vector<TilePlacement>& tiles, StripTile tile, int x, int tileWidth, int limit) {
  const int first = std::max(x, 0);
  const int end = std::min(x + tileWidth, limit);
  if (end > first) tiles.push_back({tile, first, first - x, end - first});
}

} // namespace

std::vector<TilePlacement> progressStripTiles(int progress, int stripWidth, int marqueeOffset) {
  std::vector<TilePlacement> tiles;
  if (progress >= 0 && progress <= 100) {
    const int boundary = progressBoundary(progress, stripWidth);
    // 4-pixel tiles every 3 pixels: each overlaps the next by its darker last column, so only the
    // last one shows that column as the bar's edge.
    const int step = stripTileWidth(StripTile::Done) - 1;
    for (int x = 0; x < boundary; x += step)
      addClipped(tiles, StripTile::Done, x, stripTileWidth(StripTile::Done), stripWidth);
    for (int x = boundary; x < stripWidth; x += step) {
      addClipped(tiles, StripTile::Remaining, x, stripTileWidth(StripTile::Remaining), stripWidth);
    }
  } else if (progress == kMarqueeProgress) {
    for (int x = marqueeOffset - kMarqueePeriod; x < stripWidth; x += kMarqueePeriod) {
      addClipped(tiles, StripTile::Marquee, x, kMarqueePeriod, stripWidth);
    }
  }
  return tiles;
}
