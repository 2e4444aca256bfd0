/*
 * Pixel helpers for the cursor capture: a byte hash, reading and applying the AND mask, detecting
 * a picture's own alpha, and keeping the surface size. The mask helpers work in two passes around
 * the XOR draw: readAndMask records the mask before the XOR picture overwrites it, and
 * applyAndMaskAlpha turns the combined pixels into alpha.
 */
#include "cursor/cursor_pixels.h"

namespace {

constexpr uint32_t kAlpha = 0xFF000000u;
constexpr uint32_t kColour = 0x00FFFFFFu;

} // namespace

uint32_t fnv1a32(const uint8_t* bytes, size_t size) {
  uint32_t hash = 0x811C9DC5u;
  for (size_t i = 0; i < size; ++i) {
    hash ^= bytes[i];
    hash *= 16777619u;
  }
  return hash;
}

AndMask readAndMask(const uint32_t* pixels, size_t count) {
  AndMask mask;
  mask.set.resize(count);
  for (size_t i = 0; i < count; ++i) {
    // Drawing does not always leave the alpha byte alone: the colour decides.
    mask.set[i] = (pixels[i] & kColour) != 0;
    // Any black pixel clears allSet; a count of zero leaves it true.
    if (!mask.set[i]) mask.allSet = false;
  }
  return mask;
}

void applyAndMaskAlpha(uint32_t* pixels, size_t count, const AndMask& mask) {
  for (size_t i = 0; i < count; ++i) {
    if (mask.allSet)
      pixels[i] = (pixels[i] & kColour) == 0 ? kAlpha : 0;
    else
      pixels[i] = mask.set[i] ? (pixels[i] & kColour) : (pixels[i] | kAlpha);
  }
}

bool carriesOwnAlpha(const uint32_t* pixels, size_t count) {
  for (size_t i = 0; i < count; ++i)
    if (pixels[i] & kAlpha) return true;
  return false;
}

bool keepSurfaceSize(SurfaceSize& size, int width, int height, const std::function<void()>& destroy,
                     const std::function<bool()>& make) {
  if (size.width == width && size.height == height) return true;
  destroy();
  size = SurfaceSize{};
  if (!make()) return false;
  size = SurfaceSize{width, height};
  return true;
}
