// Offline bundles run as launcher.exe copies under Wine: the update decision on what is installed,
// the install from the tail, and the launch of the installed GU on the stub runtime.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>

#include "captured_console.h"
#include "install_bundle.h"
#include "scoped_environment.h"
#include "stub_runtime.h"
#include "temp_folder.h"
#include "test_keys.h"
#include "test_pictures.h"
#include "wine_process.h"

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// Runs offline install bundles end to end. Each test builds a bundle from the launcher program's
// bytes with buildInstallBundle, writes it into a Machine's root and runs it with APPDATA pointed
// at that Machine. It then checks the exit code, the output, the new log files, the master folder
// and the records left by the stub runtime and stub programs. Tests that need an existing install
// lay it out first with installGu, installJre and installApp. This constant is the word that makes
// a run decide and install without launching; case and position matter, as the row test shows.
constexpr const char kPrepareOnly[] = "KXPREPARE_FOR_LAUNCH_ONLY";
// The folder names for the versions that a default InstallBundleOptions bundle installs, as the
// first test confirms.
const std::string kGu700 = versionedName("Ommel", "700");
const std::string kJre3 = versionedName("TestJRE", "3");
const std::string kApp5 = versionedName("Sample", "5");

const std::string& launcherBytes() {
  // Read once on first use and shared by every bundle built in this file.
  static const std::string bytes = readWholeFile(KX_LAUNCHER_EXE);
  return bytes;
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

size_t countPrefixed(const Lines& lines, const std::string& prefix) {
  size_t n = 0;
  // rfind(prefix, 0) only tests a match at position 0, so this counts lines that begin with
  // prefix.
  for (const auto& l : lines) n += l.rfind(prefix, 0) == 0 ? 1 : 0;
  return n;
}

// The recorded value of the last line starting with prefix.
std::string lastValue(const Lines& lines, const std::string& prefix) {
  std::string value;
  for (const auto& l : lines) {
    // Later matches overwrite earlier ones; no match leaves an empty string.
    if (l.rfind(prefix, 0) == 0) value = l.substr(prefix.size());
  }
  return value;
}

// Shared between run's watch callback and findSplash: the watched process id goes in, and whether
// its splash was seen comes out.
struct SplashSearch {
  DWORD processId = 0;
  bool found = false;
};

// EnumWindows callback. It returns FALSE to stop at the first visible window of the watched
// process with the splash class, and TRUE to keep looking.
BOOL CALLBACK findSplash(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<SplashSearch*>(param);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  char className[64] = "";
  if (owner == search->processId && GetClassNameA(window, className, sizeof(className)) > 0 &&
      std::strcmp(className, "OmmelSplashWindow") == 0 && IsWindowVisible(window)) {
    search->found = true;
    return FALSE;
  }
  return TRUE;
}

struct InstallRun {
  ProcessResult result;
  std::string log; // this run's log file
  // True once any watch callback has seen the splash window visible.
  bool splashShown = false;
};

// How a run's command line names the launcher copy.
enum class Invocation {
  Absolute,       // its Windows path, quoted
  Relative,       // relative to the working folder
  ForwardSlashes, // its Windows path with forward slashes, quoted
};

// One machine: its own APPDATA, so its own master folder, and the launcher copies run on it.
class Machine {
public:
  // Each Machine gets its own APPDATA below its root, so its master folder and logs are separate
  // from every other Machine's.
  explicit Machine(const fs::path& root) : root_(root), appData_(root / "appdata") { fs::create_directories(appData_); }

  fs::path master() const { return appData_ / "Ommel-Sample"; }
  std::string windowsMaster() const { return windowsPathOf(master().string()); }

  // Writes the bundle as <root>\<relativeExe> and runs it there, named on the command line as the
  // invocation says, with the root as the working folder.
  InstallRun run(const std::string& bundle, const std::string& arguments = "",
                 Invocation invocation = Invocation::Absolute, const std::string& relativeExe = "bundled.exe") const {
    // The bundle is written again before each run, so successive runs on one Machine overwrite the
    // same copy.
    const fs::path exe = root_ / relativeExe;
    fs::create_directories(exe.parent_path());
    writeWholeFile(exe, bundle);
    // The log files that exist before the run, so that only new ones are gathered as this run's
    // log.
    const std::set<fs::path> logsBefore = logFiles();
    const std::string exeWindows = windowsPathOf(exe.string());
    std::string first = "\"" + exeWindows + "\"";
    // Relative names the copy by relativeExe, unquoted. ForwardSlashes turns the quoted Windows
    // path's backslashes into slashes.
    if (invocation == Invocation::Relative) first = relativeExe;
    if (invocation == Invocation::ForwardSlashes) std::replace(first.begin(), first.end(), '\\', '/');
    // APPDATA is set only while env is in scope, which covers this run.
    ScopedEnvironment env({{"APPDATA", windowsPathOf(appData_.string())}});
    InstallRun run;
    SplashSearch search;
    // The run has a 60000 ms limit. The callback gets the child's id while the child runs and
    // searches its windows until the splash has been found once.
    run.result = runProgramWatched(exeWindows, first + (arguments.empty() ? "" : " " + arguments),
                                   windowsPathOf(root_.string()), 60000, [&search](unsigned long processId) {
                                     search.processId = processId;
                                     if (!search.found) EnumWindows(findSplash, reinterpret_cast<LPARAM>(&search));
                                   });
    run.splashShown = search.found;
    for (const fs::path& log : logFiles()) {
      // Every new log file is appended with its carriage returns removed, so searches for lines
      // ending in \n match.
      if (!logsBefore.count(log)) run.log += withoutCarriageReturns(readWholeFile(log));
    }
    return run;
  }

  // The master folder's entries whose names start with prefix.
  std::vector<std::string> entries(const std::string& prefix) const { return entryNamesStartingWith(master(), prefix); }

private:
  std::set<fs::path> logFiles() const {
    std::set<fs::path> files;
    // No logs folder yet, as before a first run, gives an empty set.
    if (!fs::exists(master() / "logs")) return files;
    for (const auto& e : fs::directory_iterator(master() / "logs")) files.insert(e.path());
    return files;
  }

  fs::path root_;
  fs::path appData_;
};

std::string bundleWith(const InstallBundleOptions& options) { return buildInstallBundle(launcherBytes(), options); }

// Clears all three versions, so the tail carries no GU, runtime or App and the copy is only a
// launcher.
InstallBundleOptions justALauncher() {
  InstallBundleOptions o;
  o.guVersion.clear();
  o.jreVersion.clear();
  o.appVersion.clear();
  return o;
}

// A launch of the GU as the stub virtual machine saw it: main called with the launch properties file.
struct SeenLaunch {
  size_t mains = 0;
  std::string propertiesFile; // the last main's first argument, a path this test program can open too
};

// Reads the stub JVM's record in the runtime folder. mains counts lines starting with "main ", and
// propertiesFile is the last arg[0]= value.
SeenLaunch seenLaunch(const fs::path& jreFolder) {
  const Lines record = stubJvmRecord(jreFolder);
  return {countPrefixed(record, "main "), lastValue(record, "arg[0]=")};
}

// Makes a solid picture with GDI+ in a scratch folder and returns its bytes, so a bundle's splash
// can be told apart from the GU's own picture.
std::vector<uint8_t> otherPicture() {
  GdiplusSession gdiplus;
  TempFolder scratch;
  EXPECT_TRUE(writeSolidPicture(scratch.launcherPath("other.png"), 200, 100, 0xFFA02020));
  const std::string bytes = readWholeFile(scratch.path() / "other.png");
  return {bytes.begin(), bytes.end()};
}

TEST(OfflineInstall, FirstRunInstallsEverythingAndLaunchesSecondRunOnlyLaunches) {
  TempFolder folder;
  const Machine machine(folder.path());
  InstallBundleOptions options;
  options.cacerts = "the bundle's certificates";
  options.splashImage = otherPicture();
  const std::string bundle = bundleWith(options);

  // The first run on an empty machine installs from the tail and launches, with the splash shown.
  const InstallRun first = machine.run(bundle);
  EXPECT_EQ(first.result.exitCode, 0u) << first.result.output;
  for (const char* line : {
           "[Extractor] No latest GU or JRE version exists, will check tail for online/offline info\n",
           "[Extractor] Extracted GU and GU Version\n",
           "[Extractor] Invalid Update URL. Skipping...\n",
           "[Extractor] Extracted JRE TestJRE\n",
           "[Extractor] Offline installer - app to extract.\n",
           "[Extractor] Will now run latest GU Ommel-Ommel-700-complete\n",
       }) {
    EXPECT_TRUE(has(first.log, line)) << line << first.log;
  }
  EXPECT_TRUE(first.splashShown);

  const fs::path gu = machine.master() / kGu700;
  const fs::path jre = machine.master() / kJre3;
  const fs::path app = machine.master() / kApp5;
  for (const fs::path& p : {gu / "OmmelLaunch", gu / "kxutils_win64.dll", gu / "lib", gu / "unrestricted",
                            jre / "bin" / "javaw.exe", app / "lib" / "app.jar"}) {
    EXPECT_TRUE(fs::exists(p)) << p;
  }
  // gu-tag.txt tells a GU taken from the bundle ("bundled") from one laid out by installGu
  // ("installed").
  EXPECT_EQ(readWholeFile(gu / "gu-tag.txt"), "bundled");
  EXPECT_EQ(readWholeFile(app / "app-version.txt"), "5");
  EXPECT_EQ(readWholeFile(gu / "nativesplash.png"), std::string(options.splashImage.begin(), options.splashImage.end()))
      << "the bundle's own splash picture replaces the GU's";
  EXPECT_EQ(readWholeFile(jre / "lib" / "security" / "cacerts"), options.cacerts);
  // The runtime's javaw stub records its arguments. The last recorded run having -Xshare:dump as
  // arg[1] shows the install ran it with that option.
  EXPECT_EQ(lastValue(stubProgramRecord(jre / "bin" / "javaw.exe"), "arg[1]="), "-Xshare:dump");
  EXPECT_TRUE(machine.entries("OmmelTemp-").empty()) << "every temporary folder was renamed";

  const SeenLaunch launched = seenLaunch(jre);
  EXPECT_EQ(launched.mains, 1u) << first.result.output;
  const std::string propertiesFolder = machine.windowsMaster() + "\\" + kGu700 + "\\unrestricted\\";
  // The properties file lives in the GU's unrestricted folder and has the KXLaunchProperties-
  // prefix.
  ASSERT_EQ(launched.propertiesFile.rfind(propertiesFolder + "KXLaunchProperties-", 0), 0u) << launched.propertiesFile;
  const std::string properties = readWholeFile(launched.propertiesFile);
  // The explicit length of 24 keeps the entry's two NULs: 15 name bytes, a NUL, 7 value bytes and
  // a NUL.
  EXPECT_TRUE(has(properties, std::string("kxstat_jre_name\0TestJRE\0", 24))) << properties;

  // The second run finds the GU, runtime and App installed. There is no extraction and no splash,
  // main is called a second time, and there are still three Ommel- folders.
  const InstallRun second = machine.run(bundle);
  EXPECT_EQ(second.result.exitCode, 0u) << second.result.output;
  EXPECT_TRUE(has(second.log, "[Extractor] Running without extraction now\n")) << second.log;
  EXPECT_FALSE(has(second.log, "[Extractor] GU temp is")) << second.log;
  EXPECT_FALSE(second.splashShown);
  EXPECT_EQ(seenLaunch(jre).mains, 2u) << second.result.output;
  EXPECT_EQ(machine.entries("Ommel-").size(), 3u) << "nothing new was installed";
}

// Each row on a machine of its own, as a prepare-only run so that the outcome is the decision alone.
TEST(OfflineInstall, DecisionTableRowByRow) {
  struct Row {
    const char* what;
    std::optional<std::string> gu, jre, app; // installed versions
    // bundle is what the tail carries. extracts tells whether the GU is taken from the tail.
    // reason is a line the output must contain.
    InstallBundleOptions bundle;
    bool extracts;
    unsigned long exitCode;
    const char* reason;
    // guHasLibrary false lays out a GU without its updater library. jreHasJavaw false removes
    // bin\javaw.exe. damaged names the folder expected under Damaged afterwards.
    bool guHasLibrary = true;
    bool jreHasJavaw = true;
    const char* damaged = nullptr; // the folder moved aside
  };
  InstallBundleOptions noApp;
  noApp.appVersion.clear();
  InstallBundleOptions guNewer;
  guNewer.guVersion = "701";
  InstallBundleOptions guOlder = noApp;
  guOlder.guVersion = "699";
  InstallBundleOptions guOlderWithApp;
  guOlderWithApp.guVersion = "699";
  // plain keeps the default bundle: GU 700 and App 5. The other sets change only the GU version
  // and whether an App is in the tail.
  const InstallBundleOptions plain;
  const char* noGuOrJre = "[Extractor] No latest GU or JRE version exists, will check tail for online/offline info\n";
  const char* justRun = "[Extractor] Running without extraction now\n";
  const Row rows[] = {
      {"nothing installed", {}, {}, {}, plain, true, 0, noGuOrJre},
      {"GU installed, no JRE", "700", {}, {}, guNewer, true, 0, "[Extractor] Note: Latest GU version does exist\n"},
      {"JRE installed, no GU", {}, "3", {}, plain, true, 0, "[Extractor] Note: Latest JRE version does exist\n"},
      {"just a launcher, nothing installed",
       {},
       {},
       {},
       justALauncher(),
       false,
       1,
       "[Extractor] Unable to run (we are just a launcher)\n"},
      {"just a launcher, GU and JRE installed", "700", "3", {}, justALauncher(), false, 0, justRun},
      {"just a launcher judges no install", "700", "3", {}, justALauncher(), false, 0, justRun, false, false},
      {"tail GU newer", "700", "3", "4", guNewer, true, 0,
       "[Extractor] Our GU version is newer than existing latest version so will extract and run\n"},
      {"tail GU the same, no App in the tail",
       "700",
       "3",
       {},
       noApp,
       false,
       0,
       "[Extractor] Latest GUversion is newer or same as our version so will just run\n"},
      {"tail GU older, no App in the tail", "700", "3", {}, guOlder, false, 0, justRun},
      {"App in the tail, none installed",
       "700",
       "3",
       {},
       guOlderWithApp,
       true,
       0,
       "[Extractor] No app version found and we are offline so will extract\n"},
      {"tail App newer", "700", "3", "4", guOlderWithApp, true, 0,
       "[Extractor] Our App version is newer than existing latest version so will extract and run\n"},
      {"App newer in the tail, same GU version", "700", "3", "4", plain, true, 0,
       "[Extractor] Our App version is newer than existing latest version so will extract and run\n"},
      {"tail App the same", "700", "3", "5", plain, false, 0,
       "[Extractor] Latest App version is newer or same as our version so will just run\n"},
      {"tail App older", "700", "3", "6", plain, false, 0, justRun},
      {"GU without its updater library", "700", "3", "4", plain, true, 0,
       "[Extractor] The existing Ommel install is broken. Instructing the wrapper to update.\n", false, true,
       "Ommel-Ommel-700-complete"},
      {"JRE without bin\\javaw.exe", "700", "3", "4", guOlderWithApp, true, 0,
       "[Extractor] The existing JRE is broken. Instructing the wrapper to update.\n", true, false,
       "Ommel-TestJRE-3-complete"},
  };
  int index = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    TempFolder folder;
    const Machine machine(folder.path());
    // The installed state for the row is laid out before the run.
    if (row.gu) installGu(machine.master(), *row.gu, row.guHasLibrary);
    if (row.jre) {
      const fs::path jre = installJre(machine.master(), "TestJRE", *row.jre);
      if (!row.jreHasJavaw) fs::remove(jre / "bin" / "javaw.exe");
    }
    if (row.app) installApp(machine.master(), "Sample", *row.app);
    // kPrepareOnly limits each row to the decision and the install, with no launch after.
    const InstallRun run = machine.run(bundleWith(row.bundle), kPrepareOnly);
    const std::string& out = run.result.output;
    EXPECT_EQ(run.result.exitCode, row.exitCode) << out;
    EXPECT_TRUE(has(out, row.reason)) << out;
    EXPECT_EQ(has(out, "[Extractor] Extracted GU and GU Version\n"), row.extracts) << out;
    // The just-run line appears exactly when nothing is extracted and the run succeeds.
    EXPECT_EQ(has(out, justRun), !row.extracts && row.exitCode == 0) << out;
    if (row.extracts) {
      // A sound GU installed under the bundle's version is kept as it is.
      const bool guKept = row.gu == row.bundle.guVersion && !row.damaged;
      EXPECT_EQ(readWholeFile(machine.master() / versionedName("Ommel", row.bundle.guVersion) / "gu-tag.txt"),
                guKept ? "installed" : "bundled");
      const fs::path app = machine.master() / versionedName("Sample", row.bundle.appVersion);
      EXPECT_EQ(readWholeFile(app / "app-version.txt"), row.bundle.appVersion);
      EXPECT_TRUE(fs::exists(app / "lib" / "app.jar"));
      EXPECT_FALSE(fs::exists(app / "OmmelLaunch")) << "no GU file among the App's";
    }
    EXPECT_TRUE(machine.entries("OmmelTemp-").empty()) << "no temporary folder is left behind";
    EXPECT_FALSE(has(out, "[Rename] Can do no better than a copy")) << out;
    // A damaged folder is found under Damaged, and its versioned name is filled again from the
    // tail: either javaw or the updater library exists there once more.
    if (row.damaged) {
      EXPECT_TRUE(fs::is_directory(machine.master() / "Damaged" / row.damaged));
      EXPECT_TRUE(fs::exists(machine.master() / row.damaged / "bin" / "javaw.exe") ||
                  fs::exists(machine.master() / row.damaged / "kxutils_win64.dll"))
          << "extracted anew from the tail";
    } else {
      EXPECT_FALSE(fs::exists(machine.master() / "Damaged"));
    }
    // The stub JVM writes nothing in any row, so no row launched.
    EXPECT_TRUE(stubJvmRecord(machine.master() / kJre3).empty()) << "a prepare-only run launches nothing";
    ++index;
  }
  // index counts the rows that ran; 16 is the table's length.
  EXPECT_EQ(index, 16);
}

// An earlier broken GU of the same version is in the way of the move aside, so the broken one stays
// where it is: the bundle's GU is copied over it rather than kept out like a sound install.
TEST(OfflineInstall, BrokenGuThatCannotBeMovedAsideIsReplacedByTheBundles) {
  TempFolder folder;
  const Machine machine(folder.path());
  // The installed GU 700 lacks its updater library, which makes it broken.
  installGu(machine.master(), "700", false);
  installJre(machine.master(), "TestJRE", "3");
  installApp(machine.master(), "Sample", "4");
  // Damaged already holds a GU 700 folder, tagged "damaged before".
  fs::create_directories(machine.master() / "Damaged" / kGu700);
  writeWholeFile(machine.master() / "Damaged" / kGu700 / "gu-tag.txt", "damaged before");
  const InstallRun run = machine.run(bundleWith({}), kPrepareOnly);
  EXPECT_EQ(run.result.exitCode, 0u) << run.result.output;
  EXPECT_TRUE(has(run.log, "[Extractor] The existing Ommel install is broken. Instructing the wrapper to update.\n"))
      << run.log;
  // The versioned name now holds the bundle's GU together with its library.
  EXPECT_EQ(readWholeFile(machine.master() / kGu700 / "gu-tag.txt"), "bundled") << run.log;
  EXPECT_TRUE(fs::exists(machine.master() / kGu700 / "kxutils_win64.dll"));
  // Afterwards the Damaged folder's tag reads "installed" rather than "damaged before".
  EXPECT_EQ(readWholeFile(machine.master() / "Damaged" / kGu700 / "gu-tag.txt"), "installed");
}

TEST(OfflineInstall, NewerGuOverAnInstalledJreIsLaunchedAndTheJreEntryIsSkipped) {
  TempFolder folder;
  const Machine machine(folder.path());
  installGu(machine.master(), "700");
  installJre(machine.master(), "TestJRE", "3");
  InstallBundleOptions options;
  options.guVersion = "701";
  options.jreVersion = "4";
  options.jrePack200 = true; // read past, never unpacked: no tool of a runtime that is not used runs
  const InstallRun run = machine.run(bundleWith(options));
  EXPECT_EQ(run.result.exitCode, 0u) << run.result.output;
  // The bundle's runtime entry is skipped because a runtime is already installed.
  EXPECT_TRUE(has(run.log, "[Extractor] A JRE is installed already; skipping the bundle's JRE entry\n")) << run.log;
  EXPECT_TRUE(has(run.log, "[Extractor] Will now run latest GU Ommel-Ommel-701-complete\n")) << run.log;

  // GU 701 comes from the bundle and sits beside the untouched installed GU 700. No folder for
  // runtime 4 is made.
  EXPECT_EQ(readWholeFile(machine.master() / versionedName("Ommel", "701") / "gu-tag.txt"), "bundled");
  EXPECT_EQ(readWholeFile(machine.master() / kGu700 / "gu-tag.txt"), "installed");
  EXPECT_FALSE(fs::exists(machine.master() / versionedName("TestJRE", "4")));
  const fs::path app = machine.master() / kApp5;
  EXPECT_EQ(readWholeFile(app / "app-version.txt"), "5") << "the App's entries land in the App's folder";
  EXPECT_TRUE(fs::exists(app / "lib" / "app.jar"));
  EXPECT_FALSE(fs::exists(app / "bin")) << "no runtime file among the App's";
  EXPECT_TRUE(machine.entries("OmmelTemp-").empty());

  // The launch ran on the installed runtime 3, with its properties file in GU 701's unrestricted
  // folder.
  const SeenLaunch launched = seenLaunch(machine.master() / kJre3);
  EXPECT_EQ(launched.mains, 1u) << run.result.output;
  EXPECT_TRUE(has(launched.propertiesFile, "\\" + versionedName("Ommel", "701") + "\\unrestricted\\"))
      << launched.propertiesFile;
}

TEST(OfflineInstall, PrepareOnlyRunInstallsWithoutSplashAndLaunchesNothing) {
  TempFolder folder;
  const Machine machine(folder.path());
  InstallBundleOptions options;
  // A canOverrideSplash of "0" forbids the bundle's picture, so the GU keeps its own even though
  // splashImage is set.
  options.canOverrideSplash = "0";
  options.splashImage = otherPicture();
  const InstallRun run = machine.run(bundleWith(options), kPrepareOnly);
  EXPECT_EQ(run.result.exitCode, 0u) << run.result.output;
  // Logged before the run log opens: standard output only.
  EXPECT_TRUE(has(run.result.output, "[Extractor] This is an elevated run purely to prepare an installation. Will not "
                                     "show UI or launch an app\n"))
      << run.result.output;
  // No override certificates are in the bundle, so the runtime keeps its own cacerts, as checked
  // below.
  EXPECT_TRUE(has(run.log, "[Extractor] Override CACerts does not exist.\n")) << run.log;
  EXPECT_FALSE(run.splashShown);

  const fs::path jre = machine.master() / kJre3;
  EXPECT_EQ(readWholeFile(machine.master() / kGu700 / "nativesplash.png"), guSplashPicture())
      << "a bundle that may not override keeps the GU's picture";
  EXPECT_EQ(readWholeFile(jre / "lib" / "security" / "cacerts"), runtimeOwnCacerts());
  EXPECT_EQ(readWholeFile(machine.master() / kApp5 / "app-version.txt"), "5");
  // The install still ran javaw with -Xshare:dump, though nothing launched.
  EXPECT_EQ(lastValue(stubProgramRecord(jre / "bin" / "javaw.exe"), "arg[1]="), "-Xshare:dump");
  EXPECT_TRUE(stubJvmRecord(jre).empty());
  EXPECT_FALSE(fs::exists(jre / "bin" / "MyApp.exe")) << "nothing was prepared for a launch";
}

// The words of the command line that change a run, on a bundle that ends early (nothing installed,
// no GU in the tail) so each row costs little.
TEST(OfflineInstall, SilentWordAndPrepareOnlyWordAreWholeCaseSensitiveWords) {
  TempFolder folder;
  const Machine machine(folder.path());
  const std::string bundle = bundleWith(justALauncher());
  const struct {
    const char* arguments;
    bool silent;
    bool prepareOnly;
  } rows[] = {
      {"/S", true, false},
      {"first /S last", true, false},
      {"/s", false, false},
      {"/S2", false, false},
      {"/S KXPREPARE_FOR_LAUNCH_ONLY", true, true},
      {"KXPREPARE_FOR_LAUNCH_ONLY x", false, false},
      {"kxprepare_for_launch_only", false, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.arguments);
    const InstallRun run = machine.run(bundle, row.arguments);
    const std::string& out = run.result.output;
    // A launcher-only bundle on an empty machine ends with code 1 once the lines checked below
    // have been printed.
    EXPECT_EQ(run.result.exitCode, 1u) << out;
    EXPECT_TRUE(has(out, row.silent ? "[Extractor] Is silent install is 1\n" : "[Extractor] Is silent install is 0\n"))
        << out;
    EXPECT_EQ(has(out, "[Extractor] This is an elevated run purely to prepare an installation."), row.prepareOnly)
        << out;
  }
}

TEST(OfflineInstall, SilentRunInstallsAndLaunchesWithoutSplash) {
  TempFolder folder;
  const Machine machine(folder.path());
  // /S installs and launches without a splash, and the word is passed on to main after the launch
  // file's arguments.
  const InstallRun run = machine.run(bundleWith({}), "/S");
  EXPECT_EQ(run.result.exitCode, 0u) << run.result.output;
  EXPECT_FALSE(run.splashShown);
  const Lines record = stubJvmRecord(machine.master() / kJre3);
  EXPECT_EQ(countPrefixed(record, "main "), 1u) << run.result.output;
  EXPECT_EQ(lastValue(record, "arg[2]="), "/S") << "the launcher's own arguments follow the launch file's";
}

TEST(OfflineInstall, LauncherRecordsItsAbsolutePathHoweverItIsNamed) {
  TempFolder folder;
  const Machine machine(folder.path());
  installGu(machine.master(), "700");
  installJre(machine.master(), "TestJRE", "3");
  installApp(machine.master(), "Sample", "5");
  const std::string bundle = bundleWith({});
  // The copy's absolute Windows path under the root, which the relative row's launcher must
  // reconstruct.
  const std::string absolute = folder.launcherPath("sub\\bundled.exe");
  std::string forward = absolute;
  std::replace(forward.begin(), forward.end(), '\\', '/');
  const struct {
    Invocation invocation;
    std::string name;     // argv[0] as the launcher sees it
    std::string absolute; // what it records
  } rows[] = {
      {Invocation::Relative, "sub\\bundled.exe", absolute},
      {Invocation::ForwardSlashes, forward, forward},
  };
  size_t mains = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Both rows reuse sub\bundled.exe under the same root and the same installed GU, runtime and
    // App.
    const InstallRun run = machine.run(bundle, "", row.invocation, "sub\\bundled.exe");
    EXPECT_EQ(run.result.exitCode, 0u) << run.result.output;
    // Logged before the run log opens: standard output only.
    const std::string& out = run.result.output;
    EXPECT_TRUE(has(out, "[Extractor] The absolute wrapper path is " + row.absolute + "\n")) << out;
    EXPECT_TRUE(has(out, "[Extractor] The executable name is " + row.name + "\n")) << out;
    EXPECT_TRUE(has(run.log, "[Extractor] Running without extraction now\n")) << run.log;

    const SeenLaunch launched = seenLaunch(machine.master() / kJre3);
    // mains grows by one with each row, because the same runtime records every launch.
    ASSERT_EQ(launched.mains, ++mains) << run.result.output;
    const std::string properties = readWholeFile(launched.propertiesFile);
    // The kxstat_launched_from_dynprops entry holds the path the launcher recorded, right after
    // its NUL.
    EXPECT_TRUE(has(properties, "kxstat_launched_from_dynprops" + std::string(1, '\0') + row.absolute)) << properties;
  }
}

TEST(OfflineInstall, JreNameOverrideFileSwitchesTheRuntimeUnlessDashOrEmpty) {
  TempFolder folder;
  const Machine machine(folder.path());
  installGu(machine.master(), "700");
  const fs::path ownJre = installJre(machine.master(), "TestJRE", "3");
  const fs::path otherJre = installJre(machine.master(), "OtherJRE", "4");
  // The override is read from KXApps\JreNameOverride in the master. A launcher-only bundle runs
  // whatever is installed.
  fs::create_directories(machine.master() / "KXApps");
  const std::string bundle = bundleWith(justALauncher());
  const struct {
    std::string text;
    const char* line;
    bool other;
  } rows[] = {
      {"-", "[JREOverride] Ignoring JRE name -, keeping TestJRE\n", false},
      {"", "[JREOverride] Ignoring empty JRE name, keeping TestJRE\n", false},
      {"OtherJRE", "[JREOverride] JRE name overriden to OtherJRE\n", true},
      {"Other-JRE", "[JREOverride] Ignoring a JRE name that cannot name a folder (\"Other-JRE\"), keeping TestJRE\n",
       false},
      {"..\\..\\OtherJRE", "[JREOverride] Ignoring a JRE name that cannot name a folder", false},
  };
  size_t ownMains = 0;
  size_t otherMains = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE("override text '" + row.text + "'");
    writeWholeFile(machine.master() / "KXApps" / "JreNameOverride", row.text);
    const InstallRun run = machine.run(bundle);
    EXPECT_EQ(run.result.exitCode, 0u) << run.result.output;
    EXPECT_TRUE(has(run.log, row.line)) << run.log;
    (row.other ? otherMains : ownMains) += 1;
    EXPECT_EQ(seenLaunch(ownJre).mains, ownMains) << run.result.output;
    EXPECT_EQ(seenLaunch(otherJre).mains, otherMains) << run.result.output;
  }

  // A name with no runtime installed yet: the bundle's runtime is installed under it.
  writeWholeFile(machine.master() / "KXApps" / "JreNameOverride", "FreshJRE");
  InstallBundleOptions options;
  options.guVersion = "701";
  // With a GU 701 tail, the bundle's runtime, version 3, is installed under the override name
  // FreshJRE.
  const InstallRun run = machine.run(bundleWith(options), kPrepareOnly);
  EXPECT_EQ(run.result.exitCode, 0u) << run.result.output;
  EXPECT_TRUE(fs::exists(machine.master() / versionedName("FreshJRE", "3") / "bin" / "javaw.exe")) << run.log;
}

// Names that become folder names: what the bundle gives is refused when it could lead out of the
// master folder or split a versioned name, before any folder is named after it.
TEST(OfflineInstall, BundleNamesThatCannotNameAFolderEndTheRun) {
  const struct {
    const char* what;
    std::string appName;
    std::string jreName;
    const char* line;
  } rows[] = {
      {"app_name leading out", "x\\..\\..\\escaped", "TestJRE",
       "[Extractor] The bundle's app_name \"x\\..\\..\\escaped\""},
      {"app_name with a dash", "Sam-ple", "TestJRE", "[Extractor] The bundle's app_name \"Sam-ple\""},
      {"jre_name leading out", "Sample", "x\\..\\..\\..\\escaped", "[Extractor] The bundle's jre_name"},
      {"jre_name with a dash", "Sample", "Test-JRE", "[Extractor] The bundle's jre_name \"Test-JRE\""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    TempFolder folder;
    const Machine machine(folder.path());
    InstallBundleOptions options;
    options.appName = row.appName;
    options.jreName = row.jreName;
    const InstallRun run = machine.run(bundleWith(options));
    // The run ends with code 1 before any temporary GU folder is announced.
    EXPECT_EQ(run.result.exitCode, 1u) << run.result.output;
    EXPECT_TRUE(has(run.result.output, row.line)) << run.result.output;
    EXPECT_FALSE(has(run.result.output, "[Extractor] GU temp is")) << run.result.output;
    // No entry anywhere under the Machine's root may carry the escaped name or a -complete
    // versioned name.
    for (const auto& entry : fs::recursive_directory_iterator(folder.path())) {
      const std::string name = entry.path().filename().string();
      EXPECT_EQ(name.find("escaped"), std::string::npos) << entry.path();
      EXPECT_EQ(name.find("-complete"), std::string::npos) << entry.path();
    }
  }
}

// Every way the first GU entry can be tampered with or broken: each run ends with exit code 1,
// nothing is renamed to a versioned name and nothing is launched.
TEST(OfflineInstall, TamperedArchivesEndTheRunWithNothingInstalledOrLaunched) {
  const ArchiveText gu = guArchiveOne();
  const std::string signedGu = withSignature(gu, testSigningKey());
  const std::string xz = compressXz(signedGu, 1);
  std::string flipped = xz;
  // One bit is flipped in the middle of the compressed stream.
  flipped[xz.size() / 2] ^= 0x01;
  std::string tampered = signedGu;
  // Flips a bit 40 bytes past the splash entry's name in the signed archive. The contents change
  // while the signature block stays in place.
  tampered[tampered.find("nativesplash.png") + 40] ^= 0x01;
  ArchiveText deep;
  addRawBytes(deep, tailFileEntry("a.p2.l2", compressXz(withSignature(gu, testSigningKey()), 1)));
  ArchiveText deeper;
  // deeper wraps deep, which wraps the GU archive: three signed archives nested inside one
  // another.
  addRawBytes(deeper, tailFileEntry("b.p2.l2", compressXz(withSignature(deep, testSigningKey()), 1)));
  std::string bigDictionary = compressLegacyLzma(signedGu, 1);
  // In the legacy LZMA header, bytes 1 to 4 hold the dictionary size. Setting all four to 0xFF
  // asks for the largest dictionary.
  for (size_t i = 1; i <= 4; ++i) bigDictionary[i] = '\xFF';
  ArchiveText forged = gu;
  // A file entry whose name holds a line break followed by text shaped like the launcher's log
  // line.
  addFileEntry(forged, "x\n[Extractor] Will now run latest GU forged", "x");
  const struct {
    const char* what;
    std::string entry; // the GU's first entry; empty: the sound one, with the tail cut after it
  } rows[] = {
      {"content byte changed", tailFileEntry("gu.p2.l2", compressXz(tampered, 1))},
      {"signature block removed", tailFileEntry("gu.p2.l2", compressXz(withEndRecord(gu), 1))},
      {"signature block and end record removed", tailFileEntry("gu.p2.l2", compressXz(gu.bytes, 1))},
      {"cut inside the signature block",
       tailFileEntry("gu.p2.l2", compressXz(signedGu.substr(0, signedGu.size() - 30), 1))},
      {"content cut short", tailFileEntry("gu.p2.l2", compressXz(signedGu.substr(0, signedGu.size() / 2), 1))},
      {"compressed stream cut short", tailFileEntry("gu.p2.l2", xz.substr(0, xz.size() - 20))},
      {"one flipped byte in the compressed stream", tailFileEntry("gu.p2.l2", flipped)},
      {"not a compressed stream", tailFileEntry("gu.p2.l2", std::string(70000, 'g'))},
      {"nested three levels deep", tailFileEntry("gu.p2.l2", compressXz(withSignature(deeper, testSigningKey()), 1))},
      {"a dictionary over the decoder's memory limit", tailFileEntry("gu.p2.l2", bigDictionary)},
      {"a name with a line break", tailFileEntry("gu.p2.l2", compressXz(withSignature(forged, testSigningKey()), 1))},
      {"the tail ends after the first GU entry", ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    TempFolder folder;
    const Machine machine(folder.path());
    InstallBundleOptions options;
    options.guEntryOne = row.entry;
    // An empty entry keeps the sound first entry and ends the tail after it.
    if (row.entry.empty()) options.tailEntries = 1;
    const InstallRun run = machine.run(bundleWith(options));
    EXPECT_EQ(run.result.exitCode, 1u) << run.result.output;
    // No versioned folder is made, no rename or launch is announced, and no splash appears.
    EXPECT_TRUE(machine.entries("Ommel-").empty()) << run.log;
    EXPECT_FALSE(has(run.result.output, "[Extractor] Renaming GU folder")) << run.result.output;
    EXPECT_FALSE(has(run.result.output, "\n[Extractor] Will now run latest GU")) << run.result.output;
    EXPECT_FALSE(run.splashShown);
  }
}

// The runtime's own unpack200 (a stub that records its runs outside the install) runs only once
// the runtime's archive has verified.
TEST(OfflineInstall, ARuntimesOwnUnpack200RunsOnlyAfterItsArchiveVerified) {
  for (const bool tampered : {true, false}) {
    SCOPED_TRACE(tampered ? "tampered runtime archive" : "sound runtime archive");
    TempFolder folder;
    const Machine machine(folder.path());
    const fs::path record = folder.path() / "unpack200-runs.txt";
    // The stub unpack200 records its runs in the file named by KX_UNPACK200_RECORD, so if that
    // file is absent the stub never ran.
    ScopedEnvironment env({{"KX_UNPACK200_RECORD", windowsPathOf(record.string())}});
    InstallBundleOptions options;
    options.jrePack200 = true;
    options.jreTampered = tampered;
    const InstallRun run = machine.run(bundleWith(options), kPrepareOnly);
    const fs::path jre = machine.master() / kJre3;
    if (tampered) {
      EXPECT_EQ(run.result.exitCode, 1u) << run.result.output;
      // With a tampered archive, neither the runtime nor the App folder appears and unpack200
      // never runs.
      EXPECT_FALSE(fs::exists(record)) << readWholeFile(record);
      EXPECT_FALSE(fs::exists(jre));
      EXPECT_FALSE(fs::exists(machine.master() / kApp5));
      EXPECT_TRUE(has(run.log, "[Unarchiver] ERROR - unable to verify signature of hash of archive.\n")) << run.log;
    } else {
      EXPECT_EQ(run.result.exitCode, 0u) << run.result.output;
      // With a sound archive, the packed entry is unpacked to kRuntimeUnpacked and the .p2 file is
      // gone.
      EXPECT_EQ(readWholeFile(jre / kRuntimePackedEntry), kRuntimeUnpacked);
      EXPECT_FALSE(fs::exists(jre / "lib" / "packed.jar.p2"));
      EXPECT_TRUE(fs::exists(record));
    }
  }
}

} // namespace
