// Automatic proxy discovery and the "WPAD" strategy under Wine. Discovery by DHCP or DNS finds
// nothing here, so a stand-in takes WinHTTP's place: it records what discovery is asked and names
// tinyproxy as the discovered proxy. (Own file: winhttp.h and wininet.h do not go together.)
#include <gtest/gtest.h>

#include <windows.h>
#include <winhttp.h>

#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "download/download_race.h"
#include "download/proxy_detection.h"
#include "download/proxy_lookup_win32.h"
#include "download/proxy_settings.h"
#include "loopback_servers.h"
#include "stream/ring_buffer.h"
#include "temp_folder.h"

namespace {

// Substring test used on the proxy's request log.
bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

struct Question {
  DWORD flags = 0;
  DWORD autoDetectFlags = 0;
  std::wstring script;
  BOOL autoLogon = FALSE;
};

std::mutex asking;
std::vector<Question> questions;
std::wstring answer; // the discovered proxy; empty: discovery finds nothing

// Callers free WinHTTP proxy strings with GlobalFree, so the copy comes from GlobalAlloc.
// GMEM_FIXED makes the handle a usable pointer, and the +1 leaves room for the terminator.
wchar_t* globalCopy(const std::wstring& text) {
  auto* copy = static_cast<wchar_t*>(GlobalAlloc(GMEM_FIXED, (text.size() + 1) * sizeof(wchar_t)));
  wcscpy(copy, text.c_str());
  return copy;
}

// The question is recorded before the answer is checked, so failed discoveries are counted too.
// With an empty answer it fails with WinHTTP's "autodetection failed" error. Otherwise it reports
// a named proxy and no bypass list.
BOOL standInProxyForUrl(HINTERNET, LPCWSTR, WINHTTP_AUTOPROXY_OPTIONS* options, WINHTTP_PROXY_INFO* info) {
  std::lock_guard<std::mutex> hold(asking);
  questions.push_back({options->dwFlags, options->dwAutoDetectFlags,
                       options->lpszAutoConfigUrl ? options->lpszAutoConfigUrl : L"", options->fAutoLogonIfChallenged});
  if (answer.empty()) {
    SetLastError(ERROR_WINHTTP_AUTODETECTION_FAILED);
    return FALSE;
  }
  info->dwAccessType = WINHTTP_ACCESS_TYPE_NAMED_PROXY;
  info->lpszProxy = globalCopy(answer);
  info->lpszProxyBypass = nullptr;
  return TRUE;
}

// Widens each char on its own, which fits the plain ASCII addresses and URLs used here.
std::wstring wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

class WpadDetection : public ::testing::Test {
protected:
  void SetUp() override {
    forgetWorkingProxy();
    questions.clear();
    answer.clear();
    setProxyForUrlCall(standInProxyForUrl);
  }
  void TearDown() override {
    setProxyForUrlCall(nullptr);
    forgetWorkingProxy();
  }
  ScopedInternetSettings noProxy{InternetProxyConfig{}};
};

TEST_F(WpadDetection, DiscoveredHostsGetNoLogonTheUsersOwnScriptDoes) {
  struct Case {
    std::optional<std::string> script;
    DWORD flags;
    DWORD autoDetectFlags;
    BOOL autoLogon;
  };
  answer = L"found.invalid:3128";
  for (const Case& c :
       {Case{std::nullopt, WINHTTP_AUTOPROXY_AUTO_DETECT,
             WINHTTP_AUTO_DETECT_TYPE_DHCP | WINHTTP_AUTO_DETECT_TYPE_DNS_A, FALSE},
        Case{std::string("http://pac.corp.invalid/proxy.pac"), WINHTTP_AUTOPROXY_CONFIG_URL, 0, TRUE}}) {
    SCOPED_TRACE(c.script.value_or("discovery"));
    questions.clear();
    const ProxySettings found = detectWpadProxy("http://updates.invalid/file", c.script);
    EXPECT_EQ(found.proxyList, "found.invalid:3128");
    EXPECT_EQ(found.proxyBypassList, std::nullopt);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].flags, c.flags);
    EXPECT_EQ(questions[0].autoDetectFlags, c.autoDetectFlags);
    EXPECT_TRUE(questions[0].script == wide(c.script.value_or(""))) << c.script.value_or("");
    EXPECT_EQ(questions[0].autoLogon, c.autoLogon);
  }
}

TEST_F(WpadDetection, WpadStrategyDownloadsThroughTheDiscoveredProxy) {
  TempFolder files;
  // 70000 bytes is more than one 65536-byte read, so the reader must loop.
  const std::string body(70000, 'w');
  writeWholeFile(files.path() / "file.bin", body);
  // The server only serves through a proxy, and the discovered answer is the test proxy's address.
  // A correct body therefore proves the WPAD route was taken.
  TestHttpServer server(files.path(), TestHttpServer::kProxiedOnly);
  TestProxy proxy;
  answer = wide(proxy.address());

  // The reader drains the buffer on its own thread while the race writes into it. It stops when
  // RingBuffer_read returns zero or less.
  RingBuffer* output = RingBuffer_create(102400);
  std::string got;
  std::thread reader([&] {
    std::vector<char> piece(65536);
    for (int32_t n; (n = RingBuffer_read(output, piece.data(), static_cast<int32_t>(piece.size()))) > 0;) {
      got.append(piece.data(), static_cast<size_t>(n));
    }
  });
  RaceOptions options;
  options.strategyFilter = std::string("WPAD");
  DownloadRace* race = nullptr;
  const int result = runDownloadRace(server.url("file.bin"), output, systemHttpTransport(), options, &race);
  // The reader is joined before the race is finished and the buffer destroyed, so it never reads
  // freed memory.
  reader.join();
  DownloadRace_finish(race);
  RingBuffer_destroy(output);

  EXPECT_EQ(result, 0);
  EXPECT_TRUE(got == body) << got.size();
  EXPECT_TRUE(has(proxy.log(), "GET " + server.url("file.bin"))) << proxy.log();
  ASSERT_TRUE(workingProxy());
  EXPECT_EQ(workingProxy()->proxyList, proxy.address());
  std::lock_guard<std::mutex> hold(asking);
  ASSERT_FALSE(questions.empty());
  // Every question the strategy asked during the download had automatic logon switched off.
  for (const Question& q : questions) EXPECT_EQ(q.autoLogon, FALSE);
}

} // namespace
