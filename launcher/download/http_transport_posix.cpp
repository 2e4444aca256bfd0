// Builds without WinINet have no network stack of the launcher's: every request fails, so a race
// there ends with every strategy failed.
#include "download/http_transport.h"

#include "download/proxy_detection.h"
#include "log/launcher_log.h"

const HttpTransport& systemHttpTransport() {
  static const HttpTransport transport = [] {
    HttpTransport t;
    t.open = [](const HttpStrategyPlan& plan, const std::string&) -> HttpExchange* {
      logMessage("[HttpDownloader] [%s] Unable initialise HTTP connection\n", plan.name.c_str());
      return nullptr;
    };
    t.status = [](HttpExchange*) { return -1; };
    t.retryWithCredentials = [](HttpExchange*) { return false; };
    t.contentLength = [](HttpExchange*) { return std::optional<std::string>(); };
    t.read = [](HttpExchange*, void*, int32_t) { return -1; };
    t.proxyInUse = [](HttpExchange*) { return std::optional<ProxySettings>(); };
    t.close = [](HttpExchange*) {};
    t.detectProxy = detectProxyForUrl;
    t.detectWpad = [](const std::string& url) { return detectWpadProxy(url, std::nullopt); };
    return t;
  }();
  return transport;
}

void setDownloadTimeouts(const DownloadTimeouts&) {}

void setCredentialPrompt(CredentialPrompt) {}
