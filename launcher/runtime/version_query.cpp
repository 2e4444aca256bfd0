#include "runtime/version_query.h"

#include <cstring>

#include "log/launcher_log.h"

void queryJreVersion(const std::string&, const std::string&, const std::string& updateUrl) {
  const size_t placeholderLength = std::strlen(kPlaceholderUpdateUrl);
  if (updateUrl.compare(0, placeholderLength, kPlaceholderUpdateUrl) == 0) {
    logMessage("[Extractor] Invalid Update URL. Skipping...\n");
    return;
  }
  // Downloads come with the downloader; until then a usable URL is named and the query skipped.
  logMessage("[Extractor] Version query of %s skipped: this launcher has no downloader\n", updateUrl.c_str());
}
