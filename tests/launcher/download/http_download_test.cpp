// Downloads over the real WinINet race under Wine against loopback servers: the fault-switch HTTP
// and HTTPS server and tinyproxy, with the user's proxy settings set in the prefix's registry.
#include <gtest/gtest.h>

#include <windows.h>
#include <wininet.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <thread>

#include "captured_console.h"
#include "download/download_race.h"
#include "download/http_downloader.h"
#include "download/http_transport.h"
#include "download/proxy_detection.h"
#include "download/proxy_settings.h"
#include "loopback_servers.h"
#include "stream/ring_buffer.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string patternBytes(size_t size) {
  std::string bytes(size, '\0');
  // A fixed byte pattern, so the body received can be compared with the file byte for byte.
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 2654435761u) >> 13);
  return bytes;
}

struct Download {
  int result = 0;
  std::string body;
  bool closed = false;
};

// Runs a race through the system transport and drains its output as the next stage would. The race
// is finished (every strategy waited for) unless the caller takes it.
Download download(const std::string& url, const RaceOptions& options = {}, DownloadRace** keep = nullptr) {
  RingBuffer* output = RingBuffer_create(102400);
  Download d;
  std::thread reader([&] {
    std::vector<char> piece(65536);
    for (int32_t n; (n = RingBuffer_read(output, piece.data(), static_cast<int32_t>(piece.size()))) > 0;) {
      d.body.append(piece.data(), static_cast<size_t>(n));
    }
  });
  DownloadRace* race = nullptr;
  d.result = runDownloadRace(url, output, systemHttpTransport(), options, &race);
  d.closed = RingBuffer_isClosed(output);
  reader.join();
  // A caller that takes the race must call DownloadRace_finish itself, as
  // HangingProxyDoesNotHoldUpTheDirectDownload does after closing its black hole.
  if (keep) {
    *keep = race;
  } else {
    DownloadRace_finish(race);
  }
  RingBuffer_destroy(output);
  return d;
}

// Restricts the race to the one named strategy, so a test exercises a single path through the
// transport.
RaceOptions only(const char* strategy) {
  RaceOptions options;
  options.strategyFilter = std::string(strategy);
  return options;
}

class HttpDownloadTest : public ::testing::Test {
protected:
  void SetUp() override {
    forgetWorkingProxy();
    // Three-second time-outs keep stall and noanswer cases short; TearDown restores the defaults
    // and removes any credential prompt a test installed.
    setDownloadTimeouts(DownloadTimeouts{3000, 3000, 3000});
    writeWholeFile(files.path() / "file.bin", body);
  }
  void TearDown() override {
    forgetWorkingProxy();
    setDownloadTimeouts(DownloadTimeouts{});
    setCredentialPrompt(nullptr);
  }

  TempFolder files;
  const std::string body = patternBytes(300000);
  // Every test starts from settings with no proxy; a test that needs one declares its own
  // ScopedInternetSettings inside the test.
  ScopedInternetSettings noProxy{InternetProxyConfig{}};
};

TEST_F(HttpDownloadTest, DirectDownloadDeliversTheWholeBody) {
  TestHttpServer server(files.path());
  const Download d = download(server.url("file.bin"));
  EXPECT_EQ(d.result, 0);
  EXPECT_TRUE(d.body == body) << d.body.size();
  EXPECT_TRUE(d.closed);
  EXPECT_FALSE(workingProxy()); // nobody used a proxy
}

TEST_F(HttpDownloadTest, ServerFaultsEndTheRaceWithTheRightOutcome) {
  TestHttpServer server(files.path());
  struct Case {
    const char* path;
    int result;
    std::string expected; // the body the consumer saw, or (broken bodies) what it may at most have seen
    bool brokenOff;       // the connection broke: some beginning of expected arrived
  };
  const std::string half = body.substr(0, body.size() / 2);
  // A body without a length still succeeds whole; short delivers half and fails; drop and stall
  // break off, so only some beginning of half may arrive; noanswer delivers nothing.
  for (const Case& c : {Case{"status/404/file.bin", -1, "", false}, Case{"status/500/file.bin", -1, "", false},
                        Case{"nolength/file.bin", 0, body, false}, Case{"empty", 0, "", false},
                        Case{"short/file.bin", -1, half, false}, Case{"drop/file.bin", -1, half, true},
                        Case{"stall/file.bin", -1, half, true}, Case{"noanswer/file.bin", -1, "", false}}) {
    SCOPED_TRACE(c.path);
    const Download d = download(server.url(c.path), only("Direct"));
    EXPECT_EQ(d.result, c.result);
    if (c.brokenOff) {
      EXPECT_LE(d.body.size(), c.expected.size());
      EXPECT_EQ(c.expected.compare(0, d.body.size(), d.body), 0);
    } else {
      EXPECT_TRUE(d.body == c.expected) << d.body.size();
    }
    EXPECT_TRUE(d.closed);
  }
}

TEST_F(HttpDownloadTest, ErrorPagesNeverWinTheFullRace) {
  TestHttpServer server(files.path());
  // Without a filter every strategy reaches the same 404, so none may win and nothing reaches the
  // output.
  const Download d = download(server.url("status/404/file.bin"));
  EXPECT_EQ(d.result, -1);
  EXPECT_EQ(d.body, "");
}

TEST_F(HttpDownloadTest, StateProxyGoesThroughTinyproxyAndBecomesTheWorkingProxy) {
  TestHttpServer server(files.path());
  TestProxy proxy;
  // The four values are the same as in ExplicitProxySettingsAreDetectedForTheUrl: automatic
  // detection off, no script, the proxy address and a bypass list.
  ScopedInternetSettings settings({false, std::nullopt, proxy.address(), std::string("*.corp.invalid")});
  const Download d = download(server.url("file.bin"), only("State Proxy"));
  EXPECT_EQ(d.result, 0);
  EXPECT_TRUE(d.body == body);
  // A GET line with the whole URL in the proxy's log shows the request really went through the
  // proxy.
  EXPECT_TRUE(has(proxy.log(), "GET http://127.0.0.1:" + std::to_string(server.port()) + "/file.bin")) << proxy.log();

  TempFolder saved;
  // The saved file holds the working proxy list and bypass list, joined by CRLF.
  writeDetectedProxyFile(saved.launcherPath("DetectedProxy"));
  EXPECT_EQ(readWholeFile(saved.path() / "DetectedProxy"), proxy.address() + "\r\n*.corp.invalid");
}

TEST_F(HttpDownloadTest, WindowsProxyFollowsTheUsersSettingsAndReportsTheProxyItUsed) {
  TestHttpServer server(files.path());
  TestProxy proxy;
  ScopedInternetSettings settings({false, std::nullopt, proxy.address(), std::nullopt});
  CapturedConsole console;
  const Download d = download(server.url("file.bin"), only("Windows Proxy"));
  EXPECT_EQ(d.result, 0);
  EXPECT_TRUE(has(proxy.log(), "/file.bin")) << proxy.log();
  ASSERT_TRUE(workingProxy());
  EXPECT_TRUE(has(*workingProxy()->proxyList, proxy.address())) << *workingProxy()->proxyList;
  // With the filter, each other strategy logs that it is skipping.
  for (const char* skipped : {"[Direct] Skipping", "[State Proxy] Skipping", "[Proxy Non Auto] Skipping"}) {
    EXPECT_TRUE(has(console.text(), skipped)) << skipped;
  }
}

TEST_F(HttpDownloadTest, HangingProxyDoesNotHoldUpTheDirectDownload) {
  TestHttpServer server(files.path());
  // Held in an optional so the black hole can be closed mid-test, before the race is finished.
  std::optional<BlackHole> hole;
  hole.emplace();
  ScopedInternetSettings settings({false, std::nullopt, hole->address(), std::nullopt});
  // Time-outs long enough that only the race itself can end the wait for the black hole.
  setDownloadTimeouts(DownloadTimeouts{60000, 60000, 60000});
  CapturedConsole console;
  DownloadRace* race = nullptr;
  const Download d = download(server.url("file.bin"), RaceOptions{}, &race);
  // Taken as soon as the race returns, before the black hole is closed.
  const std::string whenReturned = console.text();
  EXPECT_EQ(d.result, 0);
  EXPECT_TRUE(d.body == body);
  EXPECT_TRUE(has(whenReturned, "[HttpDownloader] [State Proxy] Starting download attempt...")) << whenReturned;
  // State Proxy had started and not ended when the race returned: the direct download won without
  // waiting for it.
  EXPECT_FALSE(has(whenReturned, "[HttpDownloader] [State Proxy] --- End ---")) << whenReturned;
  EXPECT_FALSE(workingProxy());
  hole.reset(); // resets the connections the strategies wait on, so they end
  // Only once the black hole is gone can the hanging strategies end and finishing return.
  DownloadRace_finish(race);
}

// Wine's InternetCrackUrlA takes every URL its InternetOpenUrlA takes, so only a URL both refuse
// reaches the second way here: the strategy must end cleanly after both.
TEST_F(HttpDownloadTest, UrlThatCannotBeSplitGoesToInternetOpenUrl) {
  TestHttpServer server(files.path());
  CapturedConsole console;
  // The leading space gives a URL that both InternetCrackUrlA and InternetOpenUrlA refuse.
  const Download d = download(" " + server.url("file.bin"), only("Direct"));
  EXPECT_EQ(d.result, -1);
  EXPECT_TRUE(d.closed);
  for (const char* line : {"[HttpDownloader] [Direct] Crack result is 0", "CrackURL failed with error",
                           "HttpOpenRequest/InternetOpenUrl failed with error"}) {
    EXPECT_TRUE(has(console.text(), line)) << line;
  }
}

TEST_F(HttpDownloadTest, OverlongHostNameIsRefusedNotCopied) {
  CapturedConsole console;
  // A host of 1500 characters plus ".invalid", beyond the 1023-byte limit the message names.
  const Download d = download("http://" + std::string(1500, 'h') + ".invalid/file.bin", only("Direct"));
  EXPECT_EQ(d.result, -1);
  EXPECT_TRUE(has(console.text(), "longer than 1023 bytes; refused")) << console.text();
}

TEST_F(HttpDownloadTest, SelfSignedHttpsServerIsAccepted) {
  TestHttpServer server(files.path(), TestHttpServer::kHttps);
  const Download d = download(server.url("file.bin"), only("Direct"));
  EXPECT_EQ(d.result, 0);
  EXPECT_TRUE(d.body == body);
}

// The prompt stands in for the system's credentials dialog: it gives credentials or cancels.
std::atomic<int> prompts{0};
unsigned long giveCredentials(void* request) {
  prompts += 1;
  // Each length is 6, the length of "tester" and "secret"; asking for a retry makes the request go
  // again with these credentials.
  InternetSetOptionA(request, INTERNET_OPTION_PROXY_USERNAME, const_cast<char*>("tester"), 6);
  InternetSetOptionA(request, INTERNET_OPTION_PROXY_PASSWORD, const_cast<char*>("secret"), 6);
  return ERROR_INTERNET_FORCE_RETRY;
}
unsigned long cancelPrompt(void*) {
  prompts += 1;
  // Returning 0 rather than ERROR_INTERNET_FORCE_RETRY cancels, so the request stays refused by
  // the proxy.
  return 0;
}

TEST_F(HttpDownloadTest, AuthenticatingProxyAsksOnceAndACancelEndsTheStrategy) {
  TestHttpServer server(files.path());
  // The proxy accepts only requests carrying the credentials tester and secret.
  TestProxy proxy(std::string("tester:secret"));
  ScopedInternetSettings settings({false, std::nullopt, proxy.address(), std::nullopt});
  struct Case {
    CredentialPrompt prompt;
    int result;
  };
  for (const Case& c : {Case{giveCredentials, 0}, Case{cancelPrompt, -1}}) {
    prompts = 0;
    setCredentialPrompt(c.prompt);
    const Download d = download(server.url("file.bin"), only("State Proxy"));
    // Exactly one prompt in both cases: a cancel ends the strategy instead of asking again.
    EXPECT_EQ(prompts, 1);
    EXPECT_EQ(d.result, c.result);
    if (c.result == 0) {
      EXPECT_TRUE(d.body == body);
    }
  }
  // Nobody to ask: no prompt at all.
  prompts = 0;
  RaceOptions silent = only("State Proxy");
  silent.credentialPromptsAllowed = false;
  EXPECT_EQ(download(server.url("file.bin"), silent).result, -1);
  EXPECT_EQ(prompts, 0);
}

TEST_F(HttpDownloadTest, ExplicitProxySettingsAreDetectedForTheUrl) {
  struct Case {
    InternetProxyConfig config;
    std::optional<std::string> list;
    std::optional<std::string> bypass;
  };
  for (const Case& c :
       {Case{{false, std::nullopt, std::string("proxy.invalid:3128"), std::string("<local>")},
             std::string("proxy.invalid:3128"),
             std::string("<local>")},
        // Automatic detection wins over an explicit proxy and finds nothing here.
        Case{{true, std::nullopt, std::string("proxy.invalid:3128"), std::nullopt}, std::nullopt, std::nullopt},
        Case{{}, std::nullopt, std::nullopt}}) {
    ScopedInternetSettings settings(c.config);
    const ProxySettings found = detectProxyForUrl("http://updates.invalid/file");
    EXPECT_EQ(found.proxyList, c.list);
    EXPECT_EQ(found.proxyBypassList, c.bypass);
  }
}

TEST_F(HttpDownloadTest, AutoConfigScriptNamesTheProxy) {
  TestHttpServer server(files.path());
  writeWholeFile(files.path() / "proxy.pac",
                 "function FindProxyForURL(url, host) { return \"PROXY pac-proxy.invalid:8080\"; }\n");
  // The configuration script is served by the loopback server; detection runs its FindProxyForURL
  // to get the proxy list.
  ScopedInternetSettings settings({false, server.url("proxy.pac"), std::nullopt, std::nullopt});
  const ProxySettings found = detectProxyForUrl("http://updates.invalid/file");
  EXPECT_EQ(found.proxyList, "pac-proxy.invalid:8080");
}

} // namespace
