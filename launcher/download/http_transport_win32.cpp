/*
 * Implements the HttpTransport on WinINet. Each exchange owns a chain of handles (session root,
 * connection and request), created by openExchange and released together by closeExchange.
 * openExchange cracks the URL and opens a GET through InternetConnectA and HttpOpenRequestA,
 * falling back to InternetOpenUrlA when cracking fails. The other functions query or read through
 * the request handle, while proxyInUse queries the root. Time-outs and the credential prompt are
 * process-wide atomics read when a request is made, so changes apply only to later requests.
 */
#include <windows.h>
#include <wininet.h>

#include <atomic>
#include <cstring>

#include "download/http_transport.h"
#include "download/proxy_detection.h"
#include "log/launcher_log.h"

// Handles stay null until created; closeExchange skips null ones, so a partly built exchange can
// be closed at any stage.
struct HttpExchange {
  std::string name;
  HINTERNET root = nullptr;
  HINTERNET connection = nullptr;
  HINTERNET request = nullptr;
};

namespace {

constexpr size_t kUrlPartCapacity = 1024; // host name and path, each with its terminator
constexpr DWORD kRelaxedCertificateChecks = SECURITY_FLAG_IGNORE_UNKNOWN_CA | SECURITY_FLAG_IGNORE_REVOCATION |
                                            SECURITY_FLAG_IGNORE_CERT_DATE_INVALID |
                                            SECURITY_FLAG_IGNORE_CERT_CN_INVALID;
static_assert(kRelaxedCertificateChecks == 0x3180, "the four certificate checks the race relaxes");
// Every body is fetched anew and kept out of the cache: a cached error page or a cut-short body
// must never stand in for a download.
constexpr DWORD kFreshRequest = INTERNET_FLAG_KEEP_CONNECTION | INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE;

// These start at the DownloadTimeouts defaults and are read again for each handle that setTimeouts
// configures.
std::atomic<unsigned long> connectTimeoutMs{DownloadTimeouts{}.connectMs};
std::atomic<unsigned long> sendTimeoutMs{DownloadTimeouts{}.sendMs};
std::atomic<unsigned long> receiveTimeoutMs{DownloadTimeouts{}.receiveMs};
// Null means the system's credentials dialog is used.
std::atomic<CredentialPrompt> credentialPrompt{nullptr};

void closeExchange(HttpExchange* exchange) {
  // Child handles are closed before the handles they were opened from: request, connection, then
  // root.
  if (exchange->request) InternetCloseHandle(exchange->request);
  if (exchange->connection) InternetCloseHandle(exchange->connection);
  if (exchange->root) InternetCloseHandle(exchange->root);
  delete exchange;
}

void logFailure(const char* operation) { logSystemError("HttpDownloader", operation); }

// Windows takes time-outs from the root handle too; Wine only from the request handle, and only
// before the request is sent.
void setTimeouts(HINTERNET handle) {
  const DWORD values[] = {static_cast<DWORD>(connectTimeoutMs.load()), static_cast<DWORD>(sendTimeoutMs.load()),
                          static_cast<DWORD>(receiveTimeoutMs.load())};
  // Each value goes to the general option and, where one exists, to the data option too. The
  // connect time-out has no data option, so its 0 entry is skipped.
  const DWORD options[][2] = {{INTERNET_OPTION_CONNECT_TIMEOUT, 0},
                              {INTERNET_OPTION_SEND_TIMEOUT, INTERNET_OPTION_DATA_SEND_TIMEOUT},
                              {INTERNET_OPTION_RECEIVE_TIMEOUT, INTERNET_OPTION_DATA_RECEIVE_TIMEOUT}};
  for (int i = 0; i < 3; ++i) {
    DWORD value = values[i];
    for (DWORD option : options[i]) {
      if (option) InternetSetOptionA(handle, option, &value, sizeof(value));
    }
  }
}

// The request through InternetConnectA and HttpOpenRequestA; false after logging when the URL's
// parts do not fit their buffers or a call fails.
bool openCrackedRequest(HttpExchange* e, const URL_COMPONENTSA& parts) {
  // A length of 1024 or more would leave no room for the terminator; a 1023-character path just
  // fits.
  if (parts.dwHostNameLength >= kUrlPartCapacity || parts.dwUrlPathLength >= kUrlPartCapacity) {
    logMessage("[HttpDownloader] [%s] The URL's host name or path is longer than %u bytes; refused\n", e->name.c_str(),
               static_cast<unsigned>(kUrlPartCapacity - 1));
    return false;
  }
  // Zero-filled, so the copies below of the unterminated URL parts end up terminated.
  char host[kUrlPartCapacity] = "";
  char path[kUrlPartCapacity] = "";
  std::memcpy(host, parts.lpszHostName, parts.dwHostNameLength);
  std::memcpy(path, parts.lpszUrlPath, parts.dwUrlPathLength);
  // A URL with no path, such as a bare host name, requests "/".
  if (path[0] == '\0') std::strcpy(path, "/");
  const bool secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
  logMessage("[HttpDownloader] Hostname = %s\n", host);
  logMessage("[HttpDownloader] nPort = %d\n", static_cast<int>(parts.nPort));
  logMessage("[HttpDownloader] lpszUrlPath = %s\n", path);
  logMessage("[HttpDownloader] secure = %d\n", secure ? 1 : 0);
  e->connection = InternetConnectA(e->root, host, parts.nPort, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0);
  if (!e->connection) {
    logFailure("InternetConnect");
    return false;
  }
  e->request = HttpOpenRequestA(e->connection, "GET", path, "HTTP/1.1", nullptr, nullptr,
                                kFreshRequest | (secure ? INTERNET_FLAG_SECURE : 0), 0);
  if (!e->request) {
    logFailure("HttpOpenRequest/InternetOpenUrl");
    return false;
  }
  // Set here, before the request is sent, as the comment on setTimeouts requires.
  setTimeouts(e->request);
  return true;
}

// Sends once; when that fails (a certificate WinINet does not trust, say), relaxes the certificate
// checks and sends once more: the archives' own signatures carry the integrity.
bool sendRequest(HttpExchange* e) {
  logMessage("[HttpDownloader] [%s] [3] Starting download...\n", e->name.c_str());
  if (HttpSendRequestA(e->request, nullptr, 0, nullptr, 0)) return true;
  DWORD flags = 0;
  DWORD size = sizeof(flags);
  // The current flags are read first, so the relaxed checks are added to the flags already set
  // rather than replacing them.
  InternetQueryOptionA(e->request, INTERNET_OPTION_SECURITY_FLAGS, &flags, &size);
  flags |= kRelaxedCertificateChecks;
  if (!InternetSetOptionA(e->request, INTERNET_OPTION_SECURITY_FLAGS, &flags, sizeof(flags))) {
    logFailure("InternetSetOption");
    logMessage("[HttpDownloader] Unable to set internet option correctly");
  }
  // The second send happens even if the flags could not be set.
  if (HttpSendRequestA(e->request, nullptr, 0, nullptr, 0)) return true;
  logFailure("HttpSendRequest");
  return false;
}

HttpExchange* openExchange(const HttpStrategyPlan& plan, const std::string& url) {
  auto* e = new HttpExchange;
  e->name = plan.name;
  // Null pointers when the plan carries no proxy, leaving InternetOpenA to its access type.
  const char* proxy = plan.proxy && plan.proxy->proxyList ? plan.proxy->proxyList->c_str() : nullptr;
  const char* bypass = plan.proxy && plan.proxy->proxyBypassList ? plan.proxy->proxyBypassList->c_str() : nullptr;
  e->root = InternetOpenA("OmmelDownloader", plan.accessType, proxy, bypass, 0);
  if (!e->root) {
    logMessage("[HttpDownloader] [%s] Unable initialise HTTP connection\n", plan.name.c_str());
    logFailure("InternetOpen");
    // closeExchange also frees the exchange, so nothing is left to the caller.
    closeExchange(e);
    return nullptr;
  }
  setTimeouts(e->root);
  logMessage("[HttpDownloader] [%s] Attempting to crack URL\n", plan.name.c_str());
  URL_COMPONENTSA parts{};
  parts.dwStructSize = sizeof(parts);
  // Nonzero lengths with null pointers ask InternetCrackUrlA to point into url rather than copy,
  // and to report each part's length; hence the bounded copies in openCrackedRequest.
  parts.dwHostNameLength = 1;
  parts.dwUrlPathLength = 1;
  const BOOL cracked = InternetCrackUrlA(url.c_str(), 0, 0, &parts);
  logMessage("[HttpDownloader] [%s] Crack result is %d\n", plan.name.c_str(), cracked ? 1 : 0);
  if (cracked) {
    // Either failure has been logged; the partly built handles are closed before null is returned.
    if (!openCrackedRequest(e, parts) || !sendRequest(e)) {
      closeExchange(e);
      return nullptr;
    }
    return e;
  }
  logFailure("CrackURL");
  // InternetOpenUrlA sends at once; only the root handle's time-outs can apply to it.
  e->request = InternetOpenUrlA(e->root, url.c_str(), nullptr, 0, kFreshRequest | INTERNET_FLAG_RESYNCHRONIZE, 0);
  if (!e->request) {
    logFailure("HttpOpenRequest/InternetOpenUrl");
    closeExchange(e);
    return nullptr;
  }
  setTimeouts(e->request);
  return e;
}

int statusOf(HttpExchange* e) {
  DWORD status = 0;
  DWORD size = sizeof(status);
  // With HTTP_QUERY_FLAG_NUMBER the code comes back as a DWORD. No status at all gives -1, which
  // attempt treats as no success.
  if (!HttpQueryInfoA(e->request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr)) return -1;
  return static_cast<int>(status);
}

bool retryWithCredentials(HttpExchange* e) {
  const CredentialPrompt prompt = credentialPrompt.load();
  // A prompt set through setCredentialPrompt stands in for the dialog and gets the raw request
  // handle.
  const DWORD answer = prompt
                           ? prompt(e->request)
                           : InternetErrorDlg(GetDesktopWindow(), e->request, ERROR_INTERNET_INCORRECT_PASSWORD,
                                              FLAGS_ERROR_UI_FILTER_FOR_ERRORS | FLAGS_ERROR_UI_FLAGS_CHANGE_OPTIONS |
                                                  FLAGS_ERROR_UI_FLAGS_GENERATE_DATA,
                                              nullptr);
  logMessage("[HttpDownloader] [%s] InternetErrorDlg return code is %d\n", e->name.c_str(), static_cast<int>(answer));
  // Only ERROR_INTERNET_FORCE_RETRY counts as credentials given; any other answer ends the
  // prompting.
  if (answer != ERROR_INTERNET_FORCE_RETRY) return false;
  // The resend's result is not checked here; the caller reads the new status.
  HttpSendRequestA(e->request, nullptr, 0, nullptr, 0);
  return true;
}

std::optional<std::string> contentLengthOf(HttpExchange* e) {
  char text[256] = "";
  DWORD size = sizeof(text);
  // A header too long for the 256-byte buffer makes the query fail, which gives an unknown size,
  // as parseContentLength would for it anyway.
  if (!HttpQueryInfoA(e->request, HTTP_QUERY_CONTENT_LENGTH, text, &size, nullptr)) return std::nullopt;
  // strnlen keeps the length within the buffer even when no terminator is present.
  return std::string(text, strnlen(text, sizeof(text) - 1));
}

int32_t readBody(HttpExchange* e, void* bytes, int32_t maximum) {
  DWORD got = 0;
  // A successful read of 0 bytes marks the end of the body.
  if (!InternetReadFile(e->request, bytes, static_cast<DWORD>(maximum), &got)) {
    logFailure("InternetReadFile");
    return -1;
  }
  return static_cast<int32_t>(got);
}

std::optional<ProxySettings> proxyInUse(HttpExchange* e) {
  DWORD size = 0;
  // The first call only learns the size needed; its failure is expected and ignored.
  InternetQueryOptionA(e->root, INTERNET_OPTION_PROXY, nullptr, &size);
  // Padded beyond the reported size. The strings that the returned pointers name are copied into
  // std::string before buffer is freed.
  std::string buffer(static_cast<size_t>(size) + 1000, '\0');
  size = static_cast<DWORD>(buffer.size());
  if (!InternetQueryOptionA(e->root, INTERNET_OPTION_PROXY, &buffer[0], &size)) {
    logMessage("[HttpDownloader] InternetQueryOption failed! (%d)\n", static_cast<int>(GetLastError()));
    return std::nullopt;
  }
  INTERNET_PROXY_INFO info;
  std::memcpy(&info, buffer.data(), sizeof(info));
  // A direct session reports no proxy, the same as a strategy that connected without one.
  if (info.dwAccessType == INTERNET_OPEN_TYPE_DIRECT) return std::nullopt;
  const auto text = [](LPCSTR t) { return t ? std::optional<std::string>(t) : std::nullopt; };
  ProxySettings settings{text(reinterpret_cast<LPCSTR>(info.lpszProxy)),
                         text(reinterpret_cast<LPCSTR>(info.lpszProxyBypass))};
  logMessage("[HttpDownloader] Proxy access type %d: '%s' '%s'\n", static_cast<int>(info.dwAccessType),
             settings.proxyList ? settings.proxyList->c_str() : "",
             settings.proxyBypassList ? settings.proxyBypassList->c_str() : "");
  return settings;
}

} // namespace

const HttpTransport& systemHttpTransport() {
  // Built once, on first use, under the language's thread-safe static initialization; every
  // strategy thread shares it.
  static const HttpTransport transport = [] {
    HttpTransport t;
    t.open = openExchange;
    t.status = statusOf;
    t.retryWithCredentials = retryWithCredentials;
    t.contentLength = contentLengthOf;
    t.read = readBody;
    t.proxyInUse = proxyInUse;
    t.close = closeExchange;
    t.detectProxy = detectProxyForUrl;
    // WPAD discovery here is given no auto-configuration script.
    t.detectWpad = [](const std::string& url) { return detectWpadProxy(url, std::nullopt); };
    return t;
  }();
  return transport;
}

void setDownloadTimeouts(const DownloadTimeouts& timeouts) {
  // Only handles configured after this call see the new values.
  connectTimeoutMs = timeouts.connectMs;
  sendTimeoutMs = timeouts.sendMs;
  receiveTimeoutMs = timeouts.receiveMs;
}

void setCredentialPrompt(CredentialPrompt prompt) { credentialPrompt = prompt; }
