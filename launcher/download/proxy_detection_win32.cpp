#include <windows.h>
#include <winhttp.h>

#include <atomic>

#include "download/proxy_detection.h"
#include "download/proxy_lookup_win32.h"
#include "log/launcher_log.h"

namespace {

std::atomic<ProxyForUrlCall> proxyForUrlCall{nullptr};

std::wstring wideText(const std::string& text) {
  const int length = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
  if (length <= 0) return std::wstring();
  std::wstring wide(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, &wide[0], length);
  wide.resize(static_cast<size_t>(length - 1));
  return wide;
}

std::optional<std::string> narrowText(const wchar_t* text) {
  if (!text) return std::nullopt;
  const int length = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (length <= 0) return std::string();
  std::string narrow(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(CP_ACP, 0, text, -1, &narrow[0], length, nullptr, nullptr);
  narrow.resize(static_cast<size_t>(length - 1));
  return narrow;
}

// WinHTTP hands out texts the caller frees with GlobalFree.
struct WinHttpText {
  wchar_t* text = nullptr;
  WinHttpText() = default;
  WinHttpText(const WinHttpText&) = delete;
  WinHttpText& operator=(const WinHttpText&) = delete;
  ~WinHttpText() {
    if (text) GlobalFree(text);
  }
};

struct WinHttpSession {
  HINTERNET handle = nullptr;
  explicit WinHttpSession(HINTERNET h) : handle(h) {}
  WinHttpSession(const WinHttpSession&) = delete;
  WinHttpSession& operator=(const WinHttpSession&) = delete;
  ~WinHttpSession() {
    if (handle) WinHttpCloseHandle(handle);
  }
};

// Discovery, or the script at autoConfigUrl; failed when WinHTTP could not be used or the script
// could not be fetched or run. Discovery that finds nothing is not a failure: most networks offer
// none, and downloads then go direct.
ProxyDetection discoverProxy(const std::string& url, const std::optional<std::string>& autoConfigUrl) {
  ProxyDetection detection;
  ProxySettings& settings = detection.settings;
  const std::wstring wideUrl = wideText(url);
  logMessage("[Proxy] Opening HTTP Session\n");
  WinHttpSession session(WinHttpOpen(L"Ommel Proxy Detector/1.0", WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME,
                                     WINHTTP_NO_PROXY_BYPASS, 0));
  if (!session.handle) {
    detection.failed = true;
    return detection;
  }

  WINHTTP_AUTOPROXY_OPTIONS options{};
  options.dwFlags = WINHTTP_AUTOPROXY_AUTO_DETECT;
  options.dwAutoDetectFlags = WINHTTP_AUTO_DETECT_TYPE_DHCP | WINHTTP_AUTO_DETECT_TYPE_DNS_A;
  // Whatever host discovery turned up gets no logon of the user's: anyone on the network can
  // answer a DHCP or DNS discovery.
  options.fAutoLogonIfChallenged = FALSE;
  std::wstring wideConfigUrl;
  if (autoConfigUrl) {
    // The user's settings name the script: it is used alone (some WinHTTP versions refuse
    // discovery and a script together with an invalid-parameter error), and its host is one the
    // user chose, so a challenge from it is answered with the user's logon as the system would.
    wideConfigUrl = wideText(*autoConfigUrl);
    options.dwFlags = WINHTTP_AUTOPROXY_CONFIG_URL;
    options.dwAutoDetectFlags = 0;
    options.lpszAutoConfigUrl = wideConfigUrl.c_str();
    options.fAutoLogonIfChallenged = TRUE;
    logMessage("[Proxy] Using auto config URL: %s\n", autoConfigUrl->c_str());
  }
  logMessage("[Proxy] Attempting to detect proxy for URL %s\n", url.c_str());
  WINHTTP_PROXY_INFO info{};
  WinHttpText proxy;
  WinHttpText bypass;
  const ProxyForUrlCall call = proxyForUrlCall.load();
  const BOOL found = call ? call(session.handle, wideUrl.c_str(), &options, &info)
                          : WinHttpGetProxyForUrl(session.handle, wideUrl.c_str(), &options, &info);
  proxy.text = info.lpszProxy;
  bypass.text = info.lpszProxyBypass;
  if (!found) {
    const DWORD error = GetLastError();
    logMessage("[Proxy] Configuration NOT found (%d)\n", static_cast<int>(error));
    detection.failed = error != ERROR_WINHTTP_AUTODETECTION_FAILED;
    return detection;
  }
  logMessage("[Proxy] Configuration found\n");
  if (info.dwAccessType == WINHTTP_ACCESS_TYPE_NO_PROXY) {
    logMessage("[Proxy] Direct connection used\n");
    return detection;
  }
  settings.proxyList = narrowText(proxy.text);
  settings.proxyBypassList = narrowText(bypass.text);
  logMessage("[Proxy] %s\n", settings.proxyList ? settings.proxyList->c_str() : "(null)");
  logMessage("[Proxy] %s\n", settings.proxyBypassList ? settings.proxyBypassList->c_str() : "(null)");
  return detection;
}

} // namespace

ProxySettings detectWpadProxy(const std::string& url, const std::optional<std::string>& autoConfigUrl) {
  return discoverProxy(url, autoConfigUrl).settings;
}

ProxySettings detectProxyForUrl(const std::string& url) { return runProxyDetection(url).settings; }

ProxyDetection runProxyDetection(const std::string& url) {
  logMessage("[Proxy] Proxy detection invoked for %s\n", url.c_str());
  WINHTTP_CURRENT_USER_IE_PROXY_CONFIG config{};
  if (!WinHttpGetIEProxyConfigForCurrentUser(&config)) return discoverProxy(url, std::nullopt);
  WinHttpText autoConfigUrl;
  WinHttpText proxy;
  WinHttpText bypass;
  autoConfigUrl.text = config.lpszAutoConfigUrl;
  proxy.text = config.lpszProxy;
  bypass.text = config.lpszProxyBypass;
  logMessage("[Proxy] Got IE Proxy Configuration\n");
  if (config.fAutoDetect) {
    logMessage("[Proxy] IE Setting - autodetect\n");
    return discoverProxy(url, std::nullopt);
  }
  if (autoConfigUrl.text) {
    logMessage("[Proxy] IE Setting - autoconfig\n");
    return discoverProxy(url, narrowText(autoConfigUrl.text));
  }
  ProxyDetection detection;
  if (proxy.text) {
    logMessage("[Proxy] IE Setting - explicit\n");
    detection.settings.proxyList = narrowText(proxy.text);
    detection.settings.proxyBypassList = narrowText(bypass.text);
  }
  return detection;
}

void setProxyForUrlCall(ProxyForUrlCall call) { proxyForUrlCall = call; }
