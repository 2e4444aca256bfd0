#include "bundle/marker_search.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "files/file_open.h"
#include "log/launcher_log.h"
#include "startup/process_exit.h"
#include "stream/file_reader.h"

namespace {

// A bundle carries a Java runtime (100 MB and more) and the Params area of a signed launcher sits at
// its very end, so the search reads whole blocks and scans them in memory.
constexpr size_t kSearchBlock = 1 << 20;

// For each byte value, the indices at which the marker holds it, highest first.
using MarkerIndex = std::array<std::vector<uint16_t>, 256>;

MarkerIndex indexMarker(const std::string& marker) {
  MarkerIndex index;
  for (size_t j = marker.size(); j-- > 0;) index[static_cast<uint8_t>(marker[j])].push_back(static_cast<uint16_t>(j));
  return index;
}

// Every occurrence of an L-byte marker covers exactly one offset s with s % L == L - 1, so only
// those bytes are looked at: each index where the marker holds that byte gives a candidate start.
// The samples are independent of each other, so the scan runs at memory speed rather than at the
// latency of a skip chain. Indices highest first give the lowest start first.
size_t findInWindow(const char* window, size_t filled, const std::string& marker, const MarkerIndex& index) {
  const size_t length = marker.size();
  for (size_t s = length - 1; s < filled; s += length) {
    for (const uint16_t j : index[static_cast<uint8_t>(window[s])]) {
      const size_t start = s - j;
      if (start + length <= filled && std::memcmp(window + start, marker.data(), length) == 0) return start;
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
  if (marker.empty() || marker.size() > UINT16_MAX) return -1;
  const size_t keep = marker.size() - 1;
  // The window holds the last marker length - 1 bytes of the previous block before the new block, so
  // a marker that spans two blocks is found too.
  std::vector<char> window(keep + kSearchBlock);
  size_t carried = 0;
  int64_t windowStart = 0; // file offset of window[0], relative to where the search began
  const MarkerIndex index = indexMarker(marker);
  for (;;) {
    const size_t got = std::fread(window.data() + carried, 1, kSearchBlock, file);
    if (got == 0) return -1;
    const size_t filled = carried + got;
    const size_t found = findInWindow(window.data(), filled, marker, index);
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
