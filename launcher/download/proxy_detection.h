// Finding the proxy settings a download should try: the current user's Internet settings, and
// automatic proxy discovery (WPAD) or an auto-configuration script through WinHTTP.
#pragma once

#include <optional>
#include <string>

#include "download/proxy_settings.h"

// The settings for url from the user's Internet settings: automatic detection first, then an
// auto-configuration script, then an explicit proxy; empty settings when none applies.
ProxySettings detectProxyForUrl(const std::string& url);

// detectProxyForUrl, telling also whether detection failed: WinHTTP could not be used, or the
// auto-configuration script the settings name could not be fetched or run. Discovery that finds
// nothing is no failure (downloads then go direct).
struct ProxyDetection {
  ProxySettings settings;
  bool failed = false;
};
ProxyDetection runProxyDetection(const std::string& url);

// The settings automatic proxy discovery finds for url, with the script at autoConfigUrl when one
// is given; empty when discovery finds nothing or says "direct". Never logs on to a discovered
// host by itself: whatever answered the discovery is not trusted with the user's credentials. A
// script named in the user's settings is fetched with the user's logon when its host asks for it.
ProxySettings detectWpadProxy(const std::string& url, const std::optional<std::string>& autoConfigUrl);
