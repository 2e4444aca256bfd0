/*
 * The launch properties file is prepared and written in three steps. copyForLaunch gives a
 * property block extra room. launchPropertiesPath names a file in the folder's unrestricted
 * subfolder after a millisecond stamp and the folder's entry count. writeLaunchPropertiesFile
 * writes the block's used bytes and reports failure when writing, flushing or closing fails.
 */
#include "launch/launch_properties.h"

#include <chrono>
#include <cstring>

#include "files/file_open.h"
#include "files/folder_listing.h"
#include "locations/path_join.h"
#include "log/launcher_log.h"

PropertyBlock copyForLaunch(const PropertyBlock& given) {
  const size_t length = propertyBlockLength(given);
  // The copy's capacity exceeds the used length by kLaunchPropertyHeadroom bytes; only the used
  // bytes are copied.
  PropertyBlock copy = makePropertyBlock(length + kLaunchPropertyHeadroom);
  if (length > 0) std::memcpy(copy.bytes.data(), given.bytes.data(), length);
  copy.length = length;
  return copy;
}

std::string launchPropertiesPath(const std::string& appDir, uint32_t milliseconds) {
  const auto entries = listFolder(appDir);
  // An unreadable folder counts as 0 entries. At 1234 ms with 7 entries, the name is
  // KXLaunchProperties-1234-7.
  const long count = entries ? static_cast<long>(entries->size()) : 0;
  return joinPaths(
      {appDir, "unrestricted", "KXLaunchProperties-" + std::to_string(milliseconds) + "-" + std::to_string(count)});
}

std::string launchPropertiesPath(const std::string& appDir) {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
  // Milliseconds since the epoch are truncated to 32 bits, so the stamp wraps roughly every 49.7
  // days.
  return launchPropertiesPath(appDir, static_cast<uint32_t>(milliseconds));
}

bool writeLaunchPropertiesFile(const std::string& path, const PropertyBlock& block) {
  std::FILE* file = openFile(path, "wb");
  if (!file) return false;
  logMessage("[Extractor] Writing to file\n");
  const size_t length = propertyBlockLength(block);
  const bool written = std::fwrite(block.bytes.data(), 1, length, file) == length;
  // Buffered bytes can fail only when they reach the disk, so the flush and close results are
  // checked as well.
  const bool flushed = std::fflush(file) == 0;
  const bool closed = std::fclose(file) == 0;
  // A partly written file is left in place; the caller only sees false.
  if (!written || !flushed || !closed) {
    logMessage("[Extractor] Could not write all %d bytes of %s\n", static_cast<int>(length), path.c_str());
    return false;
  }
  logMessage("[Extractor] Finished writing launch properties file\n");
  return true;
}
