// Proxy settings as WinINet and WinHTTP write them, the process-wide working proxy that the first
// winning download records, and the "DetectedProxy" file that keeps it for the programs started
// after the launcher.
#pragma once

#include <optional>
#include <string>

struct ProxySettings {
  std::optional<std::string> proxyList;       // "host:port", or per-scheme entries separated by ';'
  std::optional<std::string> proxyBypassList; // host names, patterns, "<local>", separated by ';'
};

// A proxy text is written into a file of lines and handed to WinINet: a line break in it would
// smuggle a second setting into both.
bool proxyTextIsSafe(const std::optional<std::string>& text);

// Creates the working proxy from copies of the texts unless it exists already. Settings without a
// proxy list (a direct connection) or with a line break in a text are not recorded. True when these
// settings became the working proxy.
bool saveWorkingProxy(const std::optional<std::string>& proxyList, const std::optional<std::string>& proxyBypassList);

// The working proxy, or nothing when no download has recorded one.
std::optional<ProxySettings> workingProxy();

// Writes the working proxy's list, and "\r\n" and its bypass list when there is one, to path (no
// line end after the last text); without a working proxy list the file at path is deleted. A file
// that cannot be opened is left as it is.
void writeDetectedProxyFile(const std::string& path);

// Tests only: forget the working proxy.
void forgetWorkingProxy();
