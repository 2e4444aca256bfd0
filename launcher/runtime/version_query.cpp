/*
 * Builds the version-file URL and the local path from the same name and downloads one into the
 * other. It skips update URLs that begin with the placeholder, and URLs that do not fit the URL
 * buffer.
 */
#include "runtime/version_query.h"

#include <chrono>
#include <cstdint>
#include <cstring>

#include "locations/path_join.h"
#include "log/launcher_log.h"
#include "stream/download_pipelines.h"

std::optional<std::string> jreVersionFileUrl(const std::string& updateUrl, const std::string& jreName) {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  // Milliseconds since the epoch are cut to 32 bits, so the query value wraps about every 49.7
  // days.
  const auto milliseconds = static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
  const std::string url = updateUrl + "Ommel-" + jreName + "-version.txt" +
                          "?time=" + std::to_string(static_cast<unsigned long>(milliseconds));
  // The test is >= because the capacity counts a terminator: 4999 characters fit and 5000 are
  // refused.
  if (url.size() >= kUrlCapacity) {
    logMessage("[Extractor] The version file URL is longer than %u bytes; refused\n",
               static_cast<unsigned>(kUrlCapacity - 1));
    return std::nullopt;
  }
  return url;
}

std::string jreVersionFilePath(const std::string& folder, const std::string& jreName) {
  return joinPath(folder, "Ommel-" + jreName + "-version.txt");
}

void queryJreVersion(const std::string& jreName, const std::string& folder, const std::string& updateUrl) {
  const size_t placeholderLength = std::strlen(kPlaceholderUpdateUrl);
  if (updateUrl.compare(0, placeholderLength, kPlaceholderUpdateUrl) == 0) {
    logMessage("[Extractor] Invalid Update URL. Skipping...\n");
    return;
  }
  const std::optional<std::string> url = jreVersionFileUrl(updateUrl, jreName);
  if (!url) return;
  // The download's result is not looked at.
  streamDownloadToFile(*url, jreVersionFilePath(folder, jreName));
}
