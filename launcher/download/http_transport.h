// What a download strategy needs from the HTTP stack: WinINet on Windows (http_transport_win32.cpp),
// scripted fakes in the race's tests. The race itself (download_race.cpp) only decides.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "download/proxy_settings.h"

// How one strategy opens its connection.
struct HttpStrategyPlan {
  std::string name;                   // the strategy's name, for its log lines
  unsigned long accessType = 0;       // InternetOpenA's access type
  std::optional<ProxySettings> proxy; // handed to InternetOpenA when set
};

struct HttpExchange; // one request of one strategy, owned by the transport

struct HttpTransport {
  // Opens the session, connects, sends the request (once more with certificate checks relaxed when
  // the first send fails) and returns the request, or null after logging why not.
  std::function<HttpExchange*(const HttpStrategyPlan& plan, const std::string& url)> open;
  // The response's status code; -1 when there is none.
  std::function<int(HttpExchange*)> status;
  // A proxy asked for credentials: asks the user, and when credentials were given sends the request
  // again and returns true. False when the user cancelled or nobody could be asked.
  std::function<bool(HttpExchange*)> retryWithCredentials;
  // The Content-Length header's text, when the response has one.
  std::function<std::optional<std::string>(HttpExchange*)> contentLength;
  // Up to maximum body bytes: the count, 0 at the end of the body, -1 on a read error (logged).
  std::function<int32_t(HttpExchange*, void* bytes, int32_t maximum)> read;
  // The proxy the session actually used; nothing for a direct connection or when it cannot be told.
  std::function<std::optional<ProxySettings>(HttpExchange*)> proxyInUse;
  // Closes the request and the handles beneath it; the exchange is gone afterwards.
  std::function<void(HttpExchange*)> close;
  // The settings the user's Internet settings give for the URL, and those automatic discovery gives.
  std::function<ProxySettings(const std::string& url)> detectProxy;
  std::function<ProxySettings(const std::string& url)> detectWpad;
};

// The transport of this build: WinINet on Windows; elsewhere one whose requests all fail.
const HttpTransport& systemHttpTransport();

// Time limits of every request of the system transport, so that a server that accepts and never
// answers, or stalls mid-body, ends that strategy instead of holding the race for ever.
struct DownloadTimeouts {
  unsigned long connectMs = 20000;
  unsigned long sendMs = 30000;
  unsigned long receiveMs = 30000;
};
void setDownloadTimeouts(const DownloadTimeouts& timeouts);

// The system transport asks for proxy credentials with the system's dialog. A replacement gets the
// request handle and returns what the dialog would (12032: credentials given, send again); tests
// answer it this way instead of waiting for a person. nullptr restores the dialog.
using CredentialPrompt = unsigned long (*)(void* request);
void setCredentialPrompt(CredentialPrompt prompt);
