// The small version-file download a runtime setup makes first, so that the proxy race has settled
// before any large download starts.
#pragma once

#include <optional>
#include <string>

// The update URL that bundles carry until a real one is set; no server answers it.
constexpr const char kPlaceholderUpdateUrl[] = "http://192.0.2.1/u";

// URLs are built in buffers of this many bytes, terminator included.
constexpr size_t kUrlCapacity = 5000;

// <updateUrl>Ommel-<jreName>-version.txt?time=<ms since 1970, as 32 bits>; nothing when it does not
// fit its buffer.
std::optional<std::string> jreVersionFileUrl(const std::string& updateUrl, const std::string& jreName);

// <folder>\Ommel-<jreName>-version.txt
std::string jreVersionFilePath(const std::string& folder, const std::string& jreName);

// Fetches the version file into folder; the outcome is not used, only the working proxy the race
// leaves behind. Skipped for the placeholder URL.
void queryJreVersion(const std::string& jreName, const std::string& folder, const std::string& updateUrl);
