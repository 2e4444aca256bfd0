// launcher.exe copies with bundle data, made by the bundle writer and run under Wine: what they read
// from their own file, where they install and where they log.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>

#include "bundle/bundle_markers.h"
#include "bundle/bundle_writer.h"
#include "scoped_environment.h"
#include "temp_folder.h"
#include "test_keys.h"
#include "wine_process.h"

namespace {

using namespace std::string_literals;
namespace fs = std::filesystem;

// Builds the bundle data that every bundled test starts from: tail fields, which the launcher
// reads after the tail marker, and ten dynamic params, which the first test expects logged as
// "Processing 10 dynamic properties".
BundleContents sampleContents() {
  BundleContents c;
  // The first test checks several results of these values: the key from testPublicKeyHex is
  // processed with no import error, temp_user gives "Temporary install", and the run passes /S,
  // the value given here as silent_parameter. The tail's update_url "D" gives way to the dynamic
  // update_url.
  c.tailFields = {{"app_name", "Sample"},       {"min_splash_ms", "700"},      {"kxsig_public_key", testPublicKeyHex()},
                  {"can_override_splash", "1"}, {"install_type", "temp_user"}, {"silent_parameter", "/S"},
                  {"java_version", "7"},        {"update_url", "D"},           {"skip_system_jre", "1"}};
  // Order sets the logged indexes: empty is Param 6, v100 is Param 7 and v101 is Param 8. Jre_name
  // differs from jre_name only in case, and the JRE name must come from jre_name alone. v100 is
  // expected in full, while v101 is expected shortened and ending in "...".
  c.params = {{"skip_system_jre", "1"},
              {"auto_disable_appnap", "true"},
              {"supported_langs", "en,da,de,es,fr,it,nl,pt,sv"},
              {"update_url", "http://updates.example/x"},
              {"jre_name", "Windows32JRE"},
              {"Jre_name", "case-sensitive"},
              {"empty", ""},
              {"v100", std::string(100, 'a')},
              {"v101", std::string(101, 'b')},
              {"windows_app_id", "Example.Sample"}};
  return c;
}

// One launcher run: its console output and exit code, plus the log file it left behind.
struct BundledRun {
  ProcessResult result;
  std::string logFile; // the run log's text, empty when none was written
};

// Writes the bundle into a folder of its own and runs it there.
BundledRun runBundle(const TempFolder& folder, const std::string& bundle, const std::string& arguments = "") {
  // The file name is fixed, so a later run in the same folder overwrites the earlier bundle, as
  // the shared-folder test does on each case.
  writeWholeFile(folder.path() / "bundled.exe", bundle);
  const std::string exe = windowsPathOf((folder.path() / "bundled.exe").string());
  BundledRun run;
  // The quoted exe path goes first so that it becomes the program-path word, ahead of the test's
  // own arguments. The bundle's folder is the working directory.
  run.result = runProgram(exe, "\"" + exe + "\" " + arguments, windowsPathOf(folder.path().string()), 30000);
  // Any .log file directly inside a folder named logs counts. When there are several, a later
  // match overwrites an earlier one, so the one kept depends on iteration order.
  for (const auto& entry : fs::recursive_directory_iterator(folder.path())) {
    if (entry.path().parent_path().filename() == "logs" && entry.path().extension() == ".log") {
      run.logFile = readWholeFile(entry.path());
    }
  }
  return run;
}

// The plain launcher executable, with no bundle data, which build appends to.
std::string launcherBytes() { return readWholeFile(KX_LAUNCHER_EXE); }

// A failed build only marks the test as failed and returns an empty file, so the test still goes
// on to run it.
std::string build(const std::string& launcher, const BundleContents& contents) {
  std::string error;
  const auto bundle = buildBundle(launcher, contents, &error);
  EXPECT_TRUE(bundle.has_value()) << error;
  return bundle.value_or("");
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(BundledLauncher, LogsPropertiesAndFieldsAndOpensItsRunLogInTheMasterFolder) {
  TempFolder folder;
  const std::string appData = windowsPathOf((folder.path() / "appdata").string());
  // APPDATA points at an existing, empty folder inside the temp folder, so the shared dir and the
  // master folder are made there.
  fs::create_directory(folder.path() / "appdata");
  ScopedEnvironment env({{"APPDATA", appData}});
  const BundledRun run = runBundle(folder, build(launcherBytes(), sampleContents()), "/S");
  const std::string& out = run.result.output;
  EXPECT_EQ(run.result.exitCode, 1u) << out; // nothing installed and no VevodozAzoriva in the bundle
  // Each line only has to appear somewhere in the output; their order is not checked.
  const char* const expected[] = {
      "[Extractor] Found Params marker. Extracting now...\n",
      "+++ Processing 10 dynamic properties\n",
      "[DynProps] Dynamic Param 0: skip_system_jre=[1]\n",
      "[DynProps] Dynamic Update URL: http://updates.example/x\n",
      "[DynProps] JRE name from dynamic launch properties is Windows32JRE\n",
      "[DynProps] Dynamic Param 6: empty=[]\n",
      "[DynProps] Dynamic Param 7: v100=["
      "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa]\n",
      "[DynProps] Dynamic Param 8: v101=["
      "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb...]\n",
      "[DynProps] Windows APP ID is Example.Sample\n",
      "[Extractor] Setting app ID to Example.Sample (Example.Sample)\n",
      "[Extractor] Set App ID OK\n",
      "+++ Start: Extracting wrapper tail\n",
      "[Extractor] Found tail marker\n",
      "[Extractor] Required Java version 7\n",
      "[Extractor] Skipping System JRE\n",
      "[Extractor] Will use Dynamic Update URL: http://updates.example/x\n",
      "[Extractor] Is silent install is 1\n",
      "[Extractor] Setting up static properties\n",
      "[Extractor] Processed public key of length 550\n",
      "Temporary install\n",
      "Shared directory appears valid.\n",
  };
  for (const char* line : expected) EXPECT_TRUE(has(out, line)) << line << "\n" << out;
  // Jre_name, which differs only in case, must not replace the JRE name taken from jre_name.
  EXPECT_FALSE(has(out, "JRE name from dynamic launch properties is case-sensitive")) << out;
  EXPECT_FALSE(has(out, "ERROR - unable to import public key.")) << out;
  // With a plain local APPDATA, the shared dir is APPDATA itself.
  EXPECT_TRUE(has(out, "[Extractor] Shared dir is " + appData + "\n")) << out;
  EXPECT_TRUE(has(out, "[Extractor] Update URL is now 'http://updates.example/x/'\n")) << out;
  // The master folder's name carries the app_name tail field, Sample.
  EXPECT_TRUE(has(out, "[Extractor] Master folder is " + appData + "\\Ommel-Sample\n")) << out;
  // The logs folder must really exist on disk, not just be named in the output.
  EXPECT_TRUE(fs::is_directory(folder.path() / "appdata" / "Ommel-Sample" / "logs"));
  EXPECT_TRUE(has(out, "[Extractor] Logging to " + appData + "\\Ommel-Sample\\logs\\Wrapper-")) << out;
  // This line is looked for in the run log, not in the console output.
  EXPECT_TRUE(has(run.logFile, "[Extractor] Unable to run (we are just a launcher)")) << run.logFile;
}

// A lone first byte of the tail marker sits right before the bundle data. The launcher must still
// find the full marker that follows, which it shows by getting as far as the master folder.
TEST(BundledLauncher, MarkerAfterItsOwnFirstByteIsFound) {
  TempFolder folder;
  fs::create_directory(folder.path() / "appdata");
  ScopedEnvironment env({{"APPDATA", windowsPathOf((folder.path() / "appdata").string())}});
  const BundledRun run = runBundle(folder, build(launcherBytes() + tailMarker().substr(0, 1), sampleContents()));
  EXPECT_TRUE(has(run.result.output, "[Extractor] Master folder is ")) << run.result.output;
}

TEST(BundledLauncher, TruncatedFilesEndWithTheDocumentedOutcome) {
  const std::string bundle = build(launcherBytes(), sampleContents());
  // rfind takes the last Params marker, which follows the tail. This is why cutting 20 bytes
  // before it lands inside the tail.
  const size_t params = bundle.rfind(paramsMarker());
  struct Case {
    const char* what;
    std::string file;
    const char* expected;
  };
  // Cutting at params - 20 removes the marker. Cutting 5 bytes off the end still lets Param 8 be
  // logged. Cutting right after the marker leaves no count to read, which is logged as -1.
  const Case cases[] = {
      {"cut inside the tail: no Params marker", bundle.substr(0, params - 20), "Could not find marker: Params\n"},
      {"cut inside the last value", bundle.substr(0, bundle.size() - 5), "Dynamic Param 8: v101="},
      {"cut right after the Params marker", bundle.substr(0, params + paramsMarker().size()),
       "+++ Processing -1 dynamic properties\n"},
  };
  // Each case gets a fresh folder and APPDATA, so no leftovers from an earlier case can affect it.
  for (const Case& c : cases) {
    TempFolder folder;
    fs::create_directory(folder.path() / "appdata");
    ScopedEnvironment env({{"APPDATA", windowsPathOf((folder.path() / "appdata").string())}});
    const BundledRun run = runBundle(folder, c.file);
    EXPECT_EQ(run.result.exitCode, 1u) << c.what << "\n" << run.result.output;
    EXPECT_TRUE(has(run.result.output, c.expected)) << c.what << "\n" << run.result.output;
    // No cut file may get as far as a tenth dynamic param.
    EXPECT_FALSE(has(run.result.output, "Dynamic Param 9")) << c.what;
  }
}

TEST(BundledLauncher, SharedFolderBranchesFollowTheEnvironment) {
  TempFolder folder;
  // bang!dir has a '!' in its name for the case that checks for that character.
  for (const char* sub : {"local", "all", "bang!dir"}) fs::create_directory(folder.path() / sub);
  const std::string local = windowsPathOf((folder.path() / "local").string());
  const std::string all = windowsPathOf((folder.path() / "all").string());
  const std::string bang = windowsPathOf((folder.path() / "bang!dir").string());
  struct Case {
    const char* what;
    // std::nullopt removes the variable from the run's environment instead of setting it.
    std::map<std::string, std::optional<std::string>> env;
    std::string expectedLine;
  };
  // A share path in APPDATA makes the launcher use LOCALAPPDATA. With APPDATA unset, the shared
  // dir is a KXUser- folder under ALLUSERSPROFILE.
  const Case cases[] = {
      {"roaming profile on a share",
       {{"APPDATA", "\\\\server\\share\\p"}, {"LOCALAPPDATA", local}},
       "[Extractor] Local AppData directory resolved to " + local + "\n"},
      {"'!' in the path", {{"APPDATA", bang}}, "Checking if " + bang + " contains a !\n"},
      {"missing APPDATA",
       {{"APPDATA", std::nullopt}, {"ALLUSERSPROFILE", all}},
       "[Extractor] Shared dir is " + all + "\\KXUser-"},
  };
  for (const Case& c : cases) {
    ScopedEnvironment env(c.env);
    const BundledRun run = runBundle(folder, build(launcherBytes(), sampleContents()));
    EXPECT_TRUE(has(run.result.output, c.expectedLine)) << c.what << "\n" << run.result.output;
    // Whichever branch is taken, the run must still reach the master folder.
    EXPECT_TRUE(has(run.result.output, "[Extractor] Master folder is ")) << c.what << "\n" << run.result.output;
  }
}

} // namespace
