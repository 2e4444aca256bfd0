#include "bundle/marker_search.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "files/file_open.h"
#include "log/launcher_log.h"
#include "startup/process_exit.h"
#include "stream/file_reader.h"

namespace {

// Every two neighbouring bytes of the marker, as a bit set over all 65536 byte pairs.
using PairSet = std::vector<uint32_t>; // 32-bit words: shifts stay single instructions in 32-bit builds

inline uint32_t pairAt(const char* p) {
  return static_cast<uint32_t>(static_cast<uint8_t>(p[0])) << 8 | static_cast<uint8_t>(p[1]);
}

PairSet markerPairs(const std::string& marker) {
  PairSet pairs(65536 / 32, 0);
  for (size_t j = 0; j + 1 < marker.size(); ++j)
    pairs[pairAt(&marker[j]) / 32] |= uint32_t{1} << (pairAt(&marker[j]) % 32);
  return pairs;
}

// An occurrence of an L-byte marker holds L - 1 neighbouring pairs, so whatever its offset one of
// them starts at a multiple of L - 1: only the pairs there are looked up, one cache-resident bit each.
// A pair the marker lacks (nearly every one) rules out every start it could belong to at once; a pair
// it holds is tried at each index where the marker holds it, highest first, which gives the lowest
// start first.
size_t findInWindow(const char* window, size_t filled, const std::string& marker, const PairSet& pairs) {
  const size_t length = marker.size();
  if (length == 1) {
    const void* at = std::memchr(window, marker[0], filled);
    return at ? static_cast<size_t>(static_cast<const char*>(at) - window) : std::string::npos;
  }
  for (size_t s = 0; s + 1 < filled; s += length - 1) {
    const uint32_t pair = pairAt(window + s);
    if (!(pairs[pair / 32] >> (pair % 32) & 1)) continue;
    for (size_t j = std::min(length - 2, s) + 1; j-- > 0;) {
      const size_t start = s - j;
      if (pairAt(&marker[j]) == pair && start + length <= filled &&
          std::memcmp(window + start, marker.data(), length) == 0)
        return start;
    }
  }
  return std::string::npos;
}

} // namespace

bool seekFileTo(std::FILE* file, int64_t offset) {
#if defined(_WIN32)
  return _fseeki64(file, offset, SEEK_SET) == 0;
#else
  return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
#endif
}

int64_t findMarkerEnd(std::FILE* file, const std::string& marker) {
  if (marker.empty()) return -1;
  const size_t keep = marker.size() - 1;
  // The window holds the last marker length - 1 bytes of the previous block before the new block, so
  // a marker that spans two blocks is found too.
  std::vector<char> window(keep + kMarkerSearchBlock);
  size_t carried = 0;
  int64_t windowStart = 0; // file offset of window[0], relative to where the search began
  const PairSet pairs = markerPairs(marker);
  for (;;) {
    const size_t got = std::fread(window.data() + carried, 1, kMarkerSearchBlock, file);
    if (got == 0) return -1;
    const size_t filled = carried + got;
    const size_t found = findInWindow(window.data(), filled, marker, pairs);
    if (found != std::string::npos) return windowStart + static_cast<int64_t>(found + marker.size());
    const size_t next = std::min(keep, filled);
    std::memmove(window.data(), window.data() + filled - next, next);
    windowStart += static_cast<int64_t>(filled - next);
    carried = next;
  }
}

RingBuffer* openMarkedStream(const std::string& path, const std::string& marker, const char* markerName) {
  const bool params = std::strcmp(markerName, "Params") == 0;
  std::FILE* file = openFile(path, "rb");
  if (!file) {
    if (params) {
      logMessage("[Extractor] *********************** Failed to extract wrapper params - couldn't open file %s\n",
                 path.c_str());
    } else {
      logMessage("[Extractor] ************************* Failed to extract wrapper tail - couldn't open file %s\n",
                 path.c_str());
    }
    endProcess(kExitFatal);
  }
  const int64_t end = findMarkerEnd(file, marker);
  if (end < 0 || !seekFileTo(file, end)) {
    logMessage("Could not find marker: %s\n", markerName);
    endProcess(kExitFatal);
  }
  if (!params) logMessage("[Extractor] Found tail marker\n");
  return streamFile(file);
}
