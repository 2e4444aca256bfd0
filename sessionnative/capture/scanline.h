// Reading a capture back for Java: one screen line at a time as Java int pixels (blue in the low
// byte, then green, then red), comparisons of pixel ranges, and whether the picture is uniform.
#pragma once

#include <cstdint>

#include "capture/capture_buffer.h"

// Copies count pixels of screen line (offsetY + y), from column (offsetX + x), into
// dest[destOffset, destOffset + count). Every range is checked first, in 64-bit arithmetic: a line or
// column outside the capture, a count running past the end of the line's buffer, a negative count or
// offset, or a destination range outside dest copies nothing and answers false. For 32 bits the four
// bytes are copied as they are; for 24 and 16 bits the fourth byte of each destination int is kept.
bool copyScreenLine(const CaptureBuffer& from, int32_t offsetX, int32_t offsetY, int32_t x, int32_t y, int32_t count,
                    int32_t* dest, int32_t destLength, int32_t destOffset);

// Whether a[aOffset, aOffset + count) equals b[bOffset, bOffset + count); false when a range lies
// outside its array (or count is negative), so the caller treats the range as changed.
bool intRangesEqual(const int32_t* a, int32_t aLength, int32_t aOffset, const int32_t* b, int32_t bLength,
                    int32_t bOffset, int32_t count);

// Whether every pixel has the first pixel's colour (the unused fourth byte of 32-bit pixels and row
// padding do not count). An empty or missing picture counts as uniform.
bool uniformColour(const CaptureBuffer& picture);
