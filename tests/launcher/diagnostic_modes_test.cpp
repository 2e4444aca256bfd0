// The launcher's diagnostic runs under Wine: what each prints and its exit code when the facility it
// exercises works and when it fails, against the loopback update server and tinyproxy.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "loopback_servers.h"
#include "temp_folder.h"
#include "test_keys.h"
#include "wine_process.h"

namespace {

namespace fs = std::filesystem;

const std::string kLauncher = windowsPathOf(KX_LAUNCHER_EXE);

// The diagnostic's own lines, one after the other in the output (the facilities' log lines come in
// between).
::testing::AssertionResult printedInOrder(const std::string& output, const std::vector<std::string>& lines) {
  size_t at = 0;
  for (const std::string& line : lines) {
    const size_t found = output.find(line, at);
    if (found == std::string::npos) {
      return ::testing::AssertionFailure() << "no \"" << line << "\" in its place in:\n" << output;
    }
    at = found + line.size();
  }
  return ::testing::AssertionSuccess();
}

// A small runtime-like archive, compressed as the update server holds it.
enum class ArchiveKind { kSigned, kUnsigned, kTampered };
std::string testArchive(ArchiveKind kind) {
  ArchiveText archive;
  addFolderEntry(archive, "lib");
  addFileEntry(archive, "lib/rt.jar", "the runtime's classes");
  std::string bytes =
      kind == ArchiveKind::kUnsigned ? withEndRecord(archive) : withSignature(archive, testSigningKey());
  if (kind == ArchiveKind::kTampered) bytes[bytes.find("the runtime's classes")] = 'T';
  return compressXz(bytes, 1);
}

// A run in a folder of its own, with a user whose temporary folder does not exist yet (the run
// must make it) and the Internet settings of the case.
class DiagnosticRun : public ::testing::Test {
protected:
  ProcessResult run(const std::string& arguments) {
    return runProgramWithEnvironment(kLauncher, "\"" + kLauncher + "\" " + arguments, work.launcherPath(),
                                     {{"TMP", userTemp()}, {"TEMP", userTemp()}});
  }
  std::string userTemp() const { return user.launcherPath("Temp"); }
  // The one folder a run made in the user's temporary folder (as the launcher names it), or empty.
  std::string madeFolder() const {
    const std::vector<std::string> made = entryNamesStartingWith(user.path() / "Temp", "");
    EXPECT_EQ(made.size(), 1u);
    return made.size() == 1 ? userTemp() + "\\" + made[0] : std::string();
  }
  // What the run left there: the archive's file when it was accepted, nothing otherwise.
  void expectUnpacked(bool accepted) const {
    const std::vector<std::string> made = entryNamesStartingWith(user.path() / "Temp", "");
    ASSERT_EQ(made.size(), 1u);
    const fs::path unpacked = user.path() / "Temp" / made[0];
    if (accepted) {
      EXPECT_EQ(readWholeFile(unpacked / "lib" / "rt.jar"), "the runtime's classes");
    } else {
      EXPECT_TRUE(fs::is_empty(unpacked));
    }
  }

  TempFolder work;
  TempFolder user;
  TempFolder served;
  ScopedInternetSettings noProxy{InternetProxyConfig{}};
};

TEST_F(DiagnosticRun, ProxyTestPrintsWhatTheUsersSettingsGive) {
  TestHttpServer server(served.path());
  writeWholeFile(served.path() / "proxy.pac",
                 "function FindProxyForURL(url, host) { return \"PROXY pac-proxy.invalid:8080\"; }\n");
  struct Case {
    const char* name;
    InternetProxyConfig config;
    std::vector<std::string> lines;
    unsigned long exitCode;
  };
  const Case cases[] = {
      {"explicit",
       {false, std::nullopt, std::string("proxy.invalid:3128"), std::string("<local>")},
       {"ProxyList: proxy.invalid:3128\n", "ProxyBypassList: <local>\n", "Proxy detection worked\n"},
       0},
      {"script",
       {false, server.url("proxy.pac"), std::nullopt, std::nullopt},
       {"ProxyList: pac-proxy.invalid:8080\n", "Proxy bypass list was empty!\n", "Proxy detection worked\n"},
       0},
      {"none", {}, {"Proxy list was empty!\n", "Proxy bypass list was empty!\n", "Proxy detection worked\n"}, 0},
      // A script that cannot be fetched is a failed detection, not a direct connection.
      {"missing script",
       {false, server.url("missing.pac"), std::nullopt, std::nullopt},
       {"Proxy list was empty!\n", "Proxy bypass list was empty!\n",
        "Proxy detection FAILED: the proxy settings could not be evaluated\n"},
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedInternetSettings settings(c.config);
    const ProcessResult r = run("--corvane-proxytest http://updates.invalid/file");
    EXPECT_EQ(r.exitCode, c.exitCode) << r.output;
    EXPECT_TRUE(printedInOrder(r.output, c.lines));
  }
}

TEST_F(DiagnosticRun, ExtractTestUnpacksOnlyAVerifiedTestArchive) {
  struct Case {
    const char* name;
    std::optional<ArchiveKind> archive; // none: no test.p2.l2
    unsigned long exitCode;
    std::string outcome;
  };
  const Case cases[] = {
      {"signed", ArchiveKind::kSigned, 0, "Extract test worked: test.p2.l2 was verified and extracted into "},
      {"tampered", ArchiveKind::kTampered, 1, "Extract test FAILED: test.p2.l2 was refused"},
      {"unsigned", ArchiveKind::kUnsigned, 1, "Extract test FAILED: test.p2.l2 was refused"},
      {"missing", std::nullopt, 1, "Could not open test.p2.l2\nExtract test FAILED\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(user.path() / "Temp");
    fs::remove(work.path() / "test.p2.l2");
    if (c.archive) writeWholeFile(work.path() / "test.p2.l2", testArchive(*c.archive));
    const ProcessResult r = run("--corvane-extracttest unused");
    EXPECT_EQ(r.exitCode, c.exitCode) << r.output;
    EXPECT_TRUE(printedInOrder(r.output, {c.outcome}));
    if (!c.archive) {
      EXPECT_FALSE(fs::exists(user.path() / "Temp"));
      continue;
    }
    // A fresh folder in the user's temporary folder, made with it, and named in the output.
    EXPECT_TRUE(printedInOrder(r.output, {"Extracting test.p2.l2 into " + madeFolder() + "\n"}));
    expectUnpacked(c.exitCode == 0);
  }
}

TEST_F(DiagnosticRun, UnpackingDownloadTestTakesOnlyAVerifiedArchive) {
  writeWholeFile(served.path() / "signed.p2.l2", testArchive(ArchiveKind::kSigned));
  writeWholeFile(served.path() / "unsigned.p2.l2", testArchive(ArchiveKind::kUnsigned));
  TestHttpServer server(served.path());
  struct Case {
    const char* file;
    unsigned long exitCode;
  };
  for (const Case& c : {Case{"signed.p2.l2", 0}, Case{"missing.p2.l2", 1}, Case{"unsigned.p2.l2", 1}}) {
    SCOPED_TRACE(c.file);
    fs::remove_all(user.path() / "Temp");
    const std::string url = server.url(c.file);
    const ProcessResult r = run("--corvane-downloadtest2 " + url);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.output;
    EXPECT_TRUE(
        printedInOrder(r.output, {"[DEBUG] Downloading " + url + "\n", "Unpacking into " + madeFolder() + "\n",
                                  c.exitCode == 0 ? "[DEBUG] Download worked!\n" : "[DEBUG] Download FALED!\n"}));
    expectUnpacked(c.exitCode == 0);
  }
}

TEST_F(DiagnosticRun, FileDownloadTestSavesTheBodyAndNamesTheProxyItUsed) {
  const std::string archive = testArchive(ArchiveKind::kSigned);
  const std::string unsignedArchive = testArchive(ArchiveKind::kUnsigned);
  writeWholeFile(served.path() / "signed.p2.l2", archive);
  writeWholeFile(served.path() / "unsigned.p2.l2", unsignedArchive);
  TestHttpServer direct(served.path());
  TestHttpServer proxiedOnly(served.path(), TestHttpServer::kProxiedOnly);
  TestProxy proxy;
  const std::string noProxyLine = "Working proxy list is NULL\n";
  const std::string proxyLines = "ProxyList: " + proxy.address() + "\nProxy bypass list was empty!\n";
  struct Case {
    std::string arguments;
    bool throughProxy; // the user's settings name the proxy
    std::string proxyReport;
    std::optional<std::string> saved; // what deleteme.tmp holds afterwards
  };
  const Case cases[] = {
      {direct.url("signed.p2.l2"), false, noProxyLine, archive},
      // A plain download checks nothing: any body is saved as it came.
      {direct.url("unsigned.p2.l2"), false, noProxyLine, unsignedArchive},
      {direct.url("missing.p2.l2"), false, noProxyLine, std::nullopt},
      {direct.url("signed.p2.l2") + " Direct", false, noProxyLine, archive},
      {proxiedOnly.url("signed.p2.l2") + " \"State Proxy\"", true, proxyLines, archive},
      // The one strategy allowed does not use the proxy the server insists on.
      {proxiedOnly.url("signed.p2.l2") + " Direct", true, noProxyLine, std::nullopt},
      {proxiedOnly.url("missing.p2.l2") + " \"State Proxy\"", true, noProxyLine, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    fs::remove(work.path() / "deleteme.tmp");
    std::optional<ScopedInternetSettings> settings;
    if (c.throughProxy) settings.emplace(InternetProxyConfig{false, std::nullopt, proxy.address(), std::nullopt});
    const ProcessResult r = run("--corvane-downloadtest " + c.arguments);
    EXPECT_EQ(r.exitCode, c.saved ? 0u : 1u) << r.output;
    const std::string url = c.arguments.substr(0, c.arguments.find(' '));
    EXPECT_TRUE(printedInOrder(r.output,
                               {c.proxyReport, c.saved ? "Download test worked: " + url + " was saved as deleteme.tmp\n"
                                                       : "Download test FAILED: nothing of " + url + " was kept\n"}));
    if (c.saved) {
      EXPECT_EQ(readWholeFile(work.path() / "deleteme.tmp"), *c.saved);
    } else {
      EXPECT_FALSE(fs::exists(work.path() / "deleteme.tmp"));
    }
  }
}

TEST_F(DiagnosticRun, UnknownStrategyNameDownloadsNothing) {
  // Nothing else is printed: no download started.
  const ProcessResult r = run("--corvane-downloadtest http://127.0.0.1:9/file Nonexistent");
  EXPECT_EQ(r.exitCode, 1u) << r.output;
  EXPECT_EQ(r.output, "There is no download strategy named \"Nonexistent\"\nDownload test FAILED\n");
  EXPECT_FALSE(std::filesystem::exists(work.path() / "deleteme.tmp"));
}

} // namespace
