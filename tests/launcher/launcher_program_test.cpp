// The real launcher.exe under Wine: what a run prints, where it stops, and its exit codes.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>

#include "temp_folder.h"
#include "test_pictures.h"
#include "wine_process.h"

namespace {

const std::string kLauncher = windowsPathOf(KX_LAUNCHER_EXE);

std::string folderOf(const std::string& path) { return path.substr(0, path.find_last_of('\\')); }

ProcessResult runLauncher(const std::string& arguments, const std::string& workingFolder = folderOf(kLauncher)) {
  return runProgram(kLauncher, "\"" + kLauncher + "\"" + (arguments.empty() ? "" : " " + arguments), workingFolder);
}

TEST(LauncherProgram, NormalStartWithoutBundleDataEndsAtTheParamsMarker) {
  const ProcessResult r = runLauncher("");
  ASSERT_TRUE(r.started);
  EXPECT_EQ(r.exitCode, 1u) << r.output;
  const std::string expected_head =
      "Extracting wrapper tail...\n+0        [Extractor] The absolute wrapper path is " + kLauncher + "\n";
  EXPECT_EQ(r.output.substr(0, expected_head.size()), expected_head) << r.output;
  EXPECT_NE(r.output.find("[Extractor] The executable name is " + kLauncher + "\n"), std::string::npos) << r.output;
  // The program image itself must not carry the marker, or a copy without bundle data would find it.
  EXPECT_TRUE(std::regex_search(r.output, std::regex(R"(Could not find marker: Params\n$)"))) << r.output;
}

TEST(LauncherProgram, RelativeInvocationIsMadeAbsoluteFromTheWorkingFolder) {
  const std::string folder = folderOf(kLauncher);
  const ProcessResult r = runProgram(kLauncher, "launcher.exe", folder);
  ASSERT_TRUE(r.started);
  EXPECT_NE(r.output.find("[Extractor] The absolute wrapper path is " + folder + "\\launcher.exe\n"), std::string::npos)
      << r.output;
  EXPECT_NE(r.output.find("[Extractor] The executable name is launcher.exe\n"), std::string::npos) << r.output;
}

TEST(LauncherProgram, MakeFolderModeCreatesOneLevelSilently) {
  TempFolder scratch;
  const std::string target = scratch.launcherPath("made");
  for (int run = 0; run < 2; ++run) { // the second run meets an existing folder
    const ProcessResult r = runLauncher("--mkdir \"" + target + "\"");
    EXPECT_EQ(r.exitCode, 0u) << r.output;
    EXPECT_EQ(r.output, "");
    EXPECT_TRUE(std::filesystem::is_directory(scratch.path() / "made"));
  }
  // Only one level is made: a missing parent fails, still silently.
  const ProcessResult r = runLauncher("--mkdir \"" + scratch.launcherPath("missing\\made") + "\"");
  EXPECT_EQ(r.exitCode, 1u) << r.output;
  EXPECT_EQ(r.output, "");
  EXPECT_FALSE(std::filesystem::exists(scratch.path() / "missing"));
}

TEST(LauncherProgram, ASingleArgumentIsNeverADiagnosticSwitch) {
  const ProcessResult r = runLauncher("--corvane-extracttest");
  EXPECT_EQ(r.output.rfind("Extracting wrapper tail...\n", 0), 0u) << r.output;
}

TEST(LauncherProgram, SplashSelfTestRunsItsScriptAndExitsWithOne) {
  TempFolder withPicture, withoutPicture;
  {
    GdiplusSession gdiplus;
    ASSERT_TRUE(writeSplashPicture((withPicture.path() / "sh_logo.png").string(), 320, 180));
  }
  struct Case {
    const char* arguments; // further arguments do not matter once no diagnostic switch matches
    const TempFolder& folder;
    bool splashShows;
  };
  for (const Case& c :
       {Case{"-TESTSPLASH", withPicture, true}, Case{"-TESTSPLASH more words", withoutPicture, false}}) {
    SCOPED_TRACE(c.arguments);
    const ProcessResult r = runLauncher(c.arguments, c.folder.launcherPath());
    EXPECT_EQ(r.exitCode, 1u) << r.output;
    std::string expected = "[TestSplash] Initialising splash\n"
                           "[TestSplash] Configure splash to use sh_logo.png\n"
                           "[TestSplash] Show\n"
                           "[TestSplash] SetProgress -1\n"
                           "[TestSplash] Sleep\n";
    for (int p = 0; p < 100; p += 10) {
      expected += "[TestSplash] SetProgress " + std::to_string(p) + "\n[TestSplash] Sleep\n";
    }
    expected += "[TestSplash] SetProgress 100\n";
    // The splash's own lines come in between, with their time prefix.
    std::string script;
    std::istringstream lines(r.output);
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("[TestSplash]", 0) == 0) script += line + "\n";
    }
    EXPECT_EQ(script, expected) << r.output;
    EXPECT_NE(r.output.find("[HttpDownloader] Cleaning up...\n"), std::string::npos) << r.output;
    // With its picture the splash shows both times, the second after the graphics ended; without
    // one, neither show gets a window and the script goes on regardless.
    size_t errors = 0;
    for (size_t at = r.output.find("Error starting SplashThread\n"); at != std::string::npos;
         at = r.output.find("Error starting SplashThread\n", at + 1)) {
      ++errors;
    }
    EXPECT_EQ(errors, c.splashShows ? 0u : 2u) << r.output;
  }
}

TEST(LauncherProgram, PrepareOnlyRunStartsLikeAnyOther) {
  const ProcessResult r = runLauncher("KXPREPARE_FOR_LAUNCH_ONLY");
  EXPECT_EQ(r.output.rfind("Extracting wrapper tail...\n", 0), 0u) << r.output;
}

} // namespace
