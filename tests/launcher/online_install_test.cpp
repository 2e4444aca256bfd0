// Online bundles (a GU and a key, no runtime, no App) run as launcher.exe copies under Wine against
// a loopback update server: the runtime version file and the signed runtime archive downloaded over
// the race, directly and through tinyproxy, and every archive or version that must be refused.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "captured_console.h"
#include "install_bundle.h"
#include "loopback_servers.h"
#include "scoped_environment.h"
#include "stub_runtime.h"
#include "temp_folder.h"
#include "wine_process.h"

namespace {

namespace fs = std::filesystem;

const std::string kGu700 = versionedName("Ommel", "700");
// Name of the runtime version file at the root of the update URL; the launcher asks for it with a
// "?time=" query appended, which the request counts below match on.
const std::string kVersionFile = "Ommel-TestJRE-version.txt";

// Substring test shared by log checks and by request counting.
bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The launcher executable is read once per test process through a function-local static, and every
// run() builds its bundle from these same bytes.
const std::string& launcherBytes() {
  static const std::string bytes = readWholeFile(KX_LAUNCHER_EXE);
  return bytes;
}

// What one launcher run leaves behind: the process result and the text of every log file it wrote.
struct OnlineRun {
  ProcessResult result;
  std::string log;
};

// A machine with its own APPDATA and an update server whose files the test lays out.
class OnlineInstall : public ::testing::Test {
protected:
  // run() points APPDATA at machine/appdata, so the installed runtime, the DetectedProxy file and
  // any temporary entries all land in this folder.
  fs::path master() const { return machine.path() / "appdata" / "Ommel-Sample"; }

  // Both files go in the update server's root; the archive name is fixed to runtime version 3,
  // which matches the "3" that most tests serve.
  void serve(const std::string& version, const std::string& archive) {
    writeWholeFile(updates.path() / kVersionFile, version);
    writeWholeFile(updates.path() / ("Ommel-TestJRE-3-archive.p2.l2"), archive);
  }

  // Clearing both versions leaves the bundle with neither an App nor a runtime, and the update URL
  // is the server's root.
  InstallBundleOptions onlineBundle(const TestHttpServer& server) const {
    InstallBundleOptions o;
    o.appVersion.clear();
    o.jreVersion.clear();
    o.updateUrl = server.url("");
    return o;
  }

  // Silent ("/S"): no splash, so no display is needed.
  OnlineRun run(const InstallBundleOptions& options, const std::string& arguments = "/S") {
    // Each call overwrites online.exe with a freshly built bundle, so options may change between
    // runs in one test.
    const fs::path exe = machine.path() / "online.exe";
    fs::create_directories(machine.path() / "appdata");
    writeWholeFile(exe, buildInstallBundle(launcherBytes(), options));
    // The APPDATA override lasts only as long as env, which covers the whole runProgram call.
    ScopedEnvironment env({{"APPDATA", windowsPathOf((machine.path() / "appdata").string())}});
    const std::string exeWindows = windowsPathOf(exe.string());
    OnlineRun r;
    r.result = runProgram(exeWindows, "\"" + exeWindows + "\"" + (arguments.empty() ? "" : " " + arguments),
                          windowsPathOf(machine.path().string()), 120000);
    // A launcher that fails before writing any log leaves no logs folder, and the log stays empty;
    // otherwise all files are concatenated with carriage returns removed so checks can match lines
    // ending in "\n".
    if (fs::exists(master() / "logs")) {
      for (const auto& e : fs::directory_iterator(master() / "logs"))
        r.log += withoutCarriageReturns(readWholeFile(e.path()));
    }
    return r;
  }

  // The master folder's entries whose names start with prefix.
  std::vector<std::string> entries(const std::string& prefix) const { return entryNamesStartingWith(master(), prefix); }

  // Counts the server's request lines that contain part; the server keeps its history across runs,
  // so tests that run more than once compare against an earlier count.
  size_t requestsFor(const TestHttpServer& server, const std::string& part) const {
    size_t n = 0;
    for (const std::string& line : server.requests()) n += has(line, part) ? 1 : 0;
    return n;
  }

  TempFolder machine;
  TempFolder updates;
  // Every test starts from empty internet settings; the proxy test sets its own settings on top of
  // these.
  ScopedInternetSettings noProxy{InternetProxyConfig{}};
};

TEST_F(OnlineInstall, DownloadsTheRuntimeDirectlyInstallsAndLaunches) {
  TestHttpServer server(updates.path());
  // The trailing newline is tolerated: the log still reports version 3 and the runtime lands in
  // the version-3 folder.
  serve("3\n", runtimeArchive());
  const OnlineRun r = run(onlineBundle(server));
  EXPECT_EQ(r.result.exitCode, 0u) << r.result.output;
  const fs::path jre = master() / versionedName("TestJRE", "3");
  EXPECT_TRUE(fs::exists(jre / "bin" / "javaw.exe"));
  EXPECT_EQ(readWholeFile(jre / "lib" / "rt.jar"), "the runtime's classes");
  EXPECT_GE(requestsFor(server, "/Ommel-TestJRE-version.txt?time="), 1u);
  EXPECT_GE(requestsFor(server, "/Ommel-TestJRE-3-archive.p2.l2"), 1u);
  for (const char* line : {"[JREDownload] JRE Version is 3\n", "[JREDownload] Downloaded JRE is now ready.\n",
                           "[Proxy] No working proxy was found, so no proxy to be saved.\n",
                           "[Extractor] Online installer - no app to extract\n",
                           "[Extractor] Will now run latest GU Ommel-Ommel-700-complete\n"}) {
    EXPECT_TRUE(has(r.log, line)) << line << r.log;
  }
  // The class-data archive was regenerated, and the GU was started on the downloaded runtime.
  EXPECT_FALSE(stubProgramRecord(jre / "bin" / "javaw.exe").empty());
  EXPECT_FALSE(stubJvmRecord(jre).empty());
  // With no working proxy found, no DetectedProxy file is written.
  EXPECT_FALSE(fs::exists(master() / "DetectedProxy"));
  EXPECT_TRUE(entries("OmmelTemp-").empty());
}

TEST_F(OnlineInstall, DownloadsThroughTheProxyAndSavesIt) {
  TestHttpServer server(updates.path(), TestHttpServer::kProxiedOnly);
  TestProxy proxy;
  // Only the proxy address is set in these settings; every other field is left unset.
  ScopedInternetSettings settings({false, std::nullopt, proxy.address(), std::nullopt});
  serve("3", runtimeArchive());
  const OnlineRun r = run(onlineBundle(server));
  EXPECT_EQ(r.result.exitCode, 0u) << r.result.output << r.log;
  EXPECT_TRUE(fs::exists(master() / versionedName("TestJRE", "3") / "bin" / "javaw.exe"));
  // The proxy's own log naming the archive shows that the download went through it and not around
  // it.
  EXPECT_TRUE(has(proxy.log(), "Ommel-TestJRE-3-archive.p2.l2")) << proxy.log();
  EXPECT_TRUE(has(r.log, "[Proxy] Saving proxy settings now.\n")) << r.log;
  // The saved file holds exactly the proxy address that was configured.
  EXPECT_EQ(readWholeFile(master() / "DetectedProxy"), proxy.address());
}

TEST_F(OnlineInstall, CompatibleSystemRuntimeIsCopiedAndTheRunLogGoesOn) {
  TestHttpServer server(updates.path());
  serve("3", runtimeArchive());
  // Wine gives every process its own PROGRAMFILES, so the runtime goes where the launcher looks in
  // an automated test run: PROGRAMFILES\Java_KXAutoTest, removed again afterwards.
  const fs::path autoTest = fs::path(std::getenv("PROGRAMFILES")) / "Java_KXAutoTest";
  // The destructor removes the fake system runtime even when an ASSERT ends the test early;
  // removal errors are ignored.
  struct Removal {
    fs::path path;
    ~Removal() {
      std::error_code ignored;
      fs::remove_all(path, ignored);
    }
  } removal{autoTest};
  const fs::path system = autoTest / "jre11";
  StubRuntimeOptions stub;
  stub.knownClasses = {"com/example/Main"};
  layOutStubRuntime(system, stub);
  writeWholeFile(system / "bin" / "unpack200.exe", "the pack200 tool");
  setStubProgramExitCode(system / "bin" / "javaw.exe", 72);
  InstallBundleOptions options = onlineBundle(server);
  // Clearing skipSystemJre and setting autotest makes the launcher search the system runtime under
  // Java_KXAutoTest instead of going straight to a download.
  options.skipSystemJre.clear();
  options.autotest = true;
  const OnlineRun r = run(options);
  EXPECT_EQ(r.result.exitCode, 0u) << r.result.output;
  const fs::path copied = master() / versionedName("TestJRE", "00000000000");
  EXPECT_TRUE(fs::exists(copied / "bin" / "javaw.exe"));
  const auto tested = stubProgramRecord(system / "bin" / "javaw.exe");
  ASSERT_FALSE(tested.empty());
  // The first start of the system javaw must be the compatibility check class, before anything is
  // copied.
  EXPECT_TRUE(has(tested.front(), "com.example.Compat")) << tested.front();
  // The compatibility test is a step of the install: the run log records everything after it too.
  for (const char* line : {"[JRESearch] JRE copied to ", "[Extractor] Renamed JRE folder to ",
                           "[Extractor] Will now run latest GU Ommel-Ommel-700-complete\n"}) {
    EXPECT_TRUE(has(r.log, line)) << line << r.log;
  }
  EXPECT_GE(requestsFor(server, "/Ommel-TestJRE-version.txt?time="), 1u);
  // The version file is still fetched, but the copied system runtime replaces the archive download
  // entirely.
  EXPECT_EQ(requestsFor(server, "-archive.p2.l2"), 0u);
}

TEST_F(OnlineInstall, RefusedRuntimeEndsTheRunAndLeavesNothing) {
  TestHttpServer server(updates.path());
  struct Case {
    const char* what;
    std::string version;
    // archiveRequested says whether the launcher should reach the archive download at all, or
    // refuse earlier because there is no key or the version is rejected.
    std::optional<RuntimeArchiveKind> archive; // nothing: no archive on the server
    bool publicKey;
    bool archiveRequested;
  };
  for (const Case& c : {Case{"tampered", "3", RuntimeArchiveKind::kTampered, true, true},
                        Case{"unsigned", "3", RuntimeArchiveKind::kUnsigned, true, true},
                        Case{"truncated", "3", RuntimeArchiveKind::kTruncated, true, true},
                        Case{"missing", "3", std::nullopt, true, true},
                        Case{"bundle without a key", "3", RuntimeArchiveKind::kUnsigned, false, false},
                        Case{"version with a path in it", "..\\..\\evil", RuntimeArchiveKind::kSigned, true, false},
                        Case{"version too long", std::string(51, '3'), RuntimeArchiveKind::kSigned, true, false}}) {
    SCOPED_TRACE(c.what);
    // Each case starts from an empty master folder and no archive on the server, so nothing from
    // the previous case can satisfy this one.
    fs::remove_all(master());
    fs::remove(updates.path() / "Ommel-TestJRE-3-archive.p2.l2");
    serve(c.version, c.archive ? runtimeArchive(*c.archive) : std::string());
    // serve() always writes an archive file, empty in the missing case, so it is deleted again to
    // make the server answer without it.
    if (!c.archive) fs::remove(updates.path() / "Ommel-TestJRE-3-archive.p2.l2");
    // Request counts build up over the cases; only requests made after this point belong to the
    // current case.
    const size_t before = requestsFor(server, "-archive.p2.l2");
    InstallBundleOptions options = onlineBundle(server);
    options.publicKey = c.publicKey;
    const OnlineRun r = run(options);
    EXPECT_EQ(r.result.exitCode, 1u) << r.result.output;
    EXPECT_TRUE(entries("Ommel-TestJRE").empty());
    EXPECT_TRUE(entries("OmmelTemp-").empty())
        << (entries("OmmelTemp-").empty() ? "" : entries("OmmelTemp-")[0]) << r.log;
    EXPECT_EQ(requestsFor(server, "-archive.p2.l2") > before, c.archiveRequested);
    // A refusal is shown either by the launcher's error banner or by the download failure line,
    // depending on where the case is stopped.
    EXPECT_TRUE(has(r.log, "*******************************************\n") ||
                has(r.log, "[JREDownload] Failed to download and extract JRE archive.\n"))
        << r.log;
  }
}

TEST_F(OnlineInstall, FailedVersionDownloadEndsTheRunAndKeepsAnOlderProxyFile) {
  TestHttpServer server(updates.path());
  fs::create_directories(master());
  writeWholeFile(master() / "DetectedProxy", "proxy.found.earlier:8080");
  // The update folder is empty, so the version file request fails and the run ends before any
  // archive request.
  const OnlineRun r = run(onlineBundle(server)); // nothing served: 404
  EXPECT_EQ(r.result.exitCode, 1u);
  EXPECT_TRUE(has(r.log, "[JREDownload] Failed to download JRE version file\n")) << r.log;
  // A proxy file saved by an earlier run is left untouched when the run fails.
  EXPECT_EQ(readWholeFile(master() / "DetectedProxy"), "proxy.found.earlier:8080");
  EXPECT_EQ(requestsFor(server, "-archive.p2.l2"), 0u);
}

} // namespace
