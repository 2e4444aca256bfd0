/*
 * Writes the bundle's decoded splash picture over the installed one, but only when
 * can_override_splash is exactly "1". A file that cannot be opened or fully written is logged and
 * otherwise left alone.
 */
#include "bundle/splash_override.h"

#include <cstdio>

#include "files/file_open.h"
#include "log/launcher_log.h"

void writeSplashOverride(const std::string& canOverrideSplash, const std::optional<std::vector<uint8_t>>& picture,
                         const std::string& targetPath) {
  if (canOverrideSplash != "1") return;
  logMessage("[Extractor] Authorised to override the splash image.\n");
  const int size = picture ? static_cast<int>(picture->size()) : 0;
  logMessage("[Extractor] DynamicSplash is %d, size is %d\n", picture ? 1 : 0, size);
  // An absent or empty picture leaves the existing file untouched, so an override never empties
  // it.
  if (!picture || picture->empty()) return;
  logMessage("[Extractor] Overwriting splash image at %s\n", targetPath.c_str());
  std::FILE* file = openFile(targetPath, "wb");
  if (!file) {
    logMessage("[Extractor] Unable to write the splash image at %s\n", targetPath.c_str());
    return;
  }
  const bool written = std::fwrite(picture->data(), 1, picture->size(), file) == picture->size();
  // fclose runs even after a short write, so the handle is released; both failures lead to the
  // same log line.
  if (std::fclose(file) != 0 || !written)
    logMessage("[Extractor] The splash image at %s is incomplete\n", targetPath.c_str());
}
