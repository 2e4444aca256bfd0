// Where the splash window goes and what its progress strip shows for a progress value: the
// decisions behind the splash window's pixels, kept apart from the drawing.
#pragma once

#include <vector>

constexpr int kNoProgress = -100;    // no strip: the window is as tall as the framed picture
constexpr int kMarqueeProgress = -1; // working, amount unknown: moving stripes
constexpr int kProgressStripHeight = 18;
constexpr int kMarqueePeriod = 10; // the marquee tile's width, so stripes repeat seamlessly
constexpr int kMarqueeStepMs = 30; // the marquee moves one step per 30 ms
constexpr int kPlainSplashWidth = 300;
constexpr int kPlainSplashHeight = 30;

struct SplashSize {
  int width = 0;
  int height = 0;
};

struct SplashRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

struct SplashPoint {
  int x = 0;
  int y = 0;
};

// The picture splash needs Windows XP (5.1) or later; Windows 2000 (5.0) and older get the plain bar.
bool isImageSplashVersion(unsigned major, unsigned minor);

// W x H: the picture with a border of b pixels on every side, without the progress strip.
SplashSize framedPictureSize(int pictureWidth, int pictureHeight, int border);

// Any progress value but kNoProgress shows the strip below the framed picture.
bool showsProgressStrip(int progress);
int splashWindowHeight(SplashSize framed, int progress);

// Top-left corner that centres a window of this size on the area (integer halves).
SplashPoint centredOn(const SplashRect& area, SplashSize size);

// The marquee moves one pixel per step and wraps after the period: 0, 1, ..., 10, 0, ...
int nextMarqueeOffset(int offset);

// The offset once the marquee has run for elapsedMs: one step per kMarqueeStepMs from offset 0, so
// the stripes keep their pace however often the window is painted.
int marqueeOffsetAfter(unsigned elapsedMs);

enum class StripTile { Done, Remaining, Marquee };

// One tile drawn into the strip: columns [sourceX, sourceX + width) of the tile go to x.
struct TilePlacement {
  StripTile tile;
  int x;
  int sourceX;
  int width;
};

// The tiles of the strip of stripWidth pixels, in drawing order (later ones cover earlier ones).
// 0 to 100: done tiles up to the boundary W * value / 100, remaining tiles from there; -1: the
// marquee shifted by marqueeOffset; anything else: nothing.
std::vector<TilePlacement> progressStripTiles(int progress, int stripWidth, int marqueeOffset);

// The boundary between done and remaining for 0 to 100; W for 100.
int progressBoundary(int progress, int stripWidth);
