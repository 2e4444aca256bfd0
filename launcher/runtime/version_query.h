// The small version-file download a runtime setup makes first, so that the proxy race has settled
// before any large download starts.
#pragma once

#include <string>

// The update URL that bundles carry until a real one is set; no server answers it.
constexpr const char kPlaceholderUpdateUrl[] = "http://192.0.2.1/u";

// Fetches <url>Ommel-<jreName>-version.txt into folder. Skipped for the placeholder URL.
void queryJreVersion(const std::string& jreName, const std::string& folder, const std::string& updateUrl);
