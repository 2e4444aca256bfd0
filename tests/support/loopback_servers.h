// Loopback servers for download tests under Wine: the fault-switch HTTP(S) server and tinyproxy
// (tests/servers), started as Linux programs by the test itself and ended when the test's control
// folder goes away. Also the current user's Internet proxy settings, set for one scope.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "temp_folder.h"

// The Linux path of a path this Windows program sees.
std::string unixPathOf(const std::filesystem::path& path);

// Starts a Linux program (Wine runs it beside itself: there is no handle to wait on or end it).
bool startLinuxProgram(const std::string& commandLine);

// tests/servers/fault_http_server.py serving root; the paths it knows name the faults.
class TestHttpServer {
public:
  enum Options { kPlain = 0, kHttps = 1, kProxiedOnly = 2 }; // kProxiedOnly: 403 unless a proxy forwarded it
  explicit TestHttpServer(const std::filesystem::path& root, int options = kPlain);
  int port() const { return port_; }
  std::string url(const std::string& path) const; // http(s)://127.0.0.1:<port>/<path>
  std::vector<std::string> requests() const;      // "GET /path" lines, oldest first

private:
  TempFolder control_;
  bool https_;
  int port_ = 0;
};

// tinyproxy on its own port, with Basic authentication when credentials ("user:password") are given.
class TestProxy {
public:
  explicit TestProxy(const std::optional<std::string>& basicAuth = std::nullopt);
  int port() const { return port_; }
  std::string address() const; // "127.0.0.1:<port>"
  std::string log() const;     // tinyproxy's own log

private:
  TempFolder control_;
  int port_ = 0;
};

// A loopback port that accepts connections and never answers: a proxy or server that hangs.
class BlackHole {
public:
  BlackHole();
  ~BlackHole(); // closing the socket resets what waited on it
  BlackHole(const BlackHole&) = delete;
  BlackHole& operator=(const BlackHole&) = delete;
  int port() const { return port_; }
  std::string address() const;

private:
  uintptr_t socket_ = 0;
  int port_ = 0;
};

// The current user's Internet settings for one scope: WinINet's ProxyEnable/ProxyServer and the
// binary DefaultConnectionSettings that WinHTTP reads. Restored afterwards. Tests using it run
// alone (resource lock "internet_settings"): every download in the prefix would see them.
struct InternetProxyConfig {
  bool autoDetect = false;
  std::optional<std::string> autoConfigUrl;
  std::optional<std::string> proxy;
  std::optional<std::string> bypass;
};
class ScopedInternetSettings {
public:
  explicit ScopedInternetSettings(const InternetProxyConfig& config);
  ~ScopedInternetSettings();
  ScopedInternetSettings(const ScopedInternetSettings&) = delete;
  ScopedInternetSettings& operator=(const ScopedInternetSettings&) = delete;

private:
  struct Saved;
  Saved* saved_;
};
