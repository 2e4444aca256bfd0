// Builds without WinHTTP find no proxy: their downloads go direct.
#include "download/proxy_detection.h"

ProxySettings detectProxyForUrl(const std::string&) { return {}; }

ProxyDetection runProxyDetection(const std::string&) { return {}; }

ProxySettings detectWpadProxy(const std::string&, const std::optional<std::string>&) { return {}; }
