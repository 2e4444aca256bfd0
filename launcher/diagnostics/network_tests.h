// The diagnostics of proxy detection and of a plain download over the download race. Each returns
// the exit code: 0 only when the facility worked.
#pragma once

#include <optional>
#include <string>

// Detects the proxy for url from the user's settings and prints it.
int runProxyTest(const std::string& url);

// Downloads url into "deleteme.tmp" of the current folder, with only the named strategy attempting
// when one is given, and prints the proxy the download used.
int runFileDownloadTest(const std::string& url, const std::optional<std::string>& strategyName);
