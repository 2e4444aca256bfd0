// Launches of an installed application under Wine, watched from outside through the launch probe:
// in-process through the stub virtual machine, as a separate process of the stub runtime, and the
// compatibility test of a candidate runtime.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <filesystem>

#include "launch_file.h"
#include "stub_runtime.h"
#include "temp_folder.h"
#include "wine_process.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using Lines = std::vector<std::string>;

// The probe is both the program started and argv[0] in the command line built below, so it is
// needed in Windows path form.
const std::string kProbe = windowsPathOf(KX_LAUNCH_PROBE_EXE);
const std::string kAppFolder = "Ommel-App-7-complete";
const std::string kJreFolder = "Ommel-Java-3-complete";

class AppLaunch : public ::testing::Test {
protected:
  void SetUp() override {
    // The properties file handed to the application is written into "unrestricted", so that folder
    // must exist.
    fs::create_directories(appDir() / "unrestricted");
    // The stub virtual machine finds only the classes listed here, and the launch file's default
    // main class is com/example/Main.
    runtime.knownClasses = {"com/example/Main"};
  }

  fs::path master() const { return folder.path() / "master"; }
  fs::path appDir() const { return master() / kAppFolder; }
  fs::path jre() const { return master() / kJreFolder; }
  std::string windowsAppDir() const { return folder.launcherPath("master\\" + kAppFolder); }

  // The launch file is rewritten on every call, so changes to file between launches take effect.
  // The stub runtime is laid out only if missing, so a test that laid it out itself keeps its
  // edits. The command line is the quoted probe, the quoted master folder, the app folder, the
  // quoted runtime name, the launch class, 1 or 0 for a forced spawn, then the arguments. Those
  // are appended unquoted, so callers quote them themselves.
  ProcessResult launch(int launchClass = 0, bool forceSpawn = false, const Lines& arguments = {},
                       const std::string& jreName = "Java") {
    writeWholeFile(appDir() / "OmmelLaunch", file.bytes());
    if (!fs::exists(jre())) layOutStubRuntime(jre(), runtime);
    std::string line = "\"" + kProbe + "\" \"" + folder.launcherPath("master") + "\" " + kAppFolder + " \"" + jreName +
                       "\" " + std::to_string(launchClass) + (forceSpawn ? " 1" : " 0");
    for (const auto& a : arguments) line += " " + a;
    return runProgram(kProbe, line, folder.launcherPath());
  }

  Lines jvmRecord() const { return stubJvmRecord(jre()); }
  fs::path appExecutable() const { return jre() / "bin" / "MyApp.exe"; }

  // Keeps only the lines that start with prefix, without the prefix.
  static Lines withPrefix(const Lines& lines, const std::string& prefix) {
    Lines out;
    for (const auto& l : lines) {
      if (l.rfind(prefix, 0) == 0) out.push_back(l.substr(prefix.size()));
    }
    return out;
  }
  // A spawned program runs on after the launch has ended; its record is complete once it holds as
  // many arguments as it announced.
  static Lines spawnedRecord(const fs::path& exe) {
    // Tries up to 200 times, 50 ms apart, which is about 10 seconds. Afterwards whatever the
    // record holds is returned, so the test's own checks report the gap.
    for (int tries = 0; tries < 200; ++tries) {
      const Lines record = stubProgramRecord(exe);
      const auto argc =
          std::find_if(record.begin(), record.end(), [](const std::string& l) { return l.rfind("argc=", 0) == 0; });
      // substr(5) skips "argc=".
      if (argc != record.end() && recordedArguments(record).size() == std::stoul(argc->substr(5))) return record;
      Sleep(50);
    }
    return stubProgramRecord(exe);
  }
  static Lines recordedArguments(const Lines& record) {
    Lines out;
    for (const auto& l : record) {
      // Keeps the text after "]=" in each "arg[...]=" line.
      if (l.rfind("arg[", 0) == 0) out.push_back(l.substr(l.find("]=") + 2));
    }
    return out;
  }
  static Lines recordedOptions(const Lines& record) {
    Lines out;
    for (const auto& l : record) {
      if (l.rfind("option[", 0) == 0) out.push_back(l.substr(l.find("]=") + 2));
    }
    return out;
  }

  // The launch file's two jars, in Windows form and joined by ';'.
  std::string classPathOption() const {
    return "-Djava.class.path=" + windowsAppDir() + "\\lib\\a.jar;" + windowsAppDir() + "\\lib\\b.jar";
  }

  TempFolder folder;
  LaunchFile file;
  StubRuntimeOptions runtime;
};

TEST_F(AppLaunch, RunsTheProgramInProcessWithTheBuiltOptionsAndArguments) {
  // The variables are set before the launch and cleared after it, so no later test inherits them.
  // The record must show the probe unset both before creating the virtual machine.
  SetEnvironmentVariableA("_JAVA_OPTIONS", "-Dinherited=1");
  SetEnvironmentVariableA("JAVA_TOOL_OPTIONS", "-Dtool=1");
  const ProcessResult r = launch(0, false, {"\"word one\"", "two"});
  SetEnvironmentVariableA("_JAVA_OPTIONS", nullptr);
  SetEnvironmentVariableA("JAVA_TOOL_OPTIONS", nullptr);
  ASSERT_TRUE(r.started);
  EXPECT_EQ(r.exitCode, 0u) << r.output;

  const Lines record = jvmRecord();
  ASSERT_FALSE(record.empty()) << r.output;
  // The five options are the class path, -Xmx, -Xms and the two -Dadd options.
  EXPECT_EQ(record[0], "create version=0x00010004 nOptions=5 ignoreUnrecognized=1");
  EXPECT_EQ(recordedOptions(record), (Lines{classPathOption(), "-Xmx256m", "-Xms64m", "-Dadd=1", "-Dadd=2"}));
  EXPECT_NE(std::find(record.begin(), record.end(), "env _JAVA_OPTIONS unset"), record.end());
  EXPECT_NE(std::find(record.begin(), record.end(), "env JAVA_TOOL_OPTIONS unset"), record.end());
  EXPECT_NE(std::find(record.begin(), record.end(), "findclass com/example/Main found"), record.end());
  // The four arguments are the properties file, the launch file's "extra one" and the two given
  // here, with the caller's quotes removed from "word one".
  EXPECT_NE(std::find(record.begin(), record.end(), "main com/example/Main argc=4"), record.end());
  EXPECT_EQ(record.back(), "destroy");

  const Lines arguments = recordedArguments(record);
  ASSERT_EQ(arguments.size(), 4u);
  EXPECT_EQ(arguments[0].rfind(windowsAppDir() + "\\unrestricted\\KXLaunchProperties-", 0), 0u) << arguments[0];
  EXPECT_EQ(Lines(arguments.begin() + 1, arguments.end()), (Lines{"extra one", "word one", "two"}));

  // The properties the application reads: the run's own, then the launch's, no terminator at the end.
  const fs::path properties = fs::path(arguments[0]);
  // The file holds NUL-separated key and value pairs: first the probe's own, then the app folder,
  // the runtime name, and the probe's path as the last value, with no NUL after it.
  const std::string expected =
      "kxdyna_probe\0yes\0kxstat_update_url\0D\0kxdyna_update_url\0https://updates.example.test/\0"
      "kxstat_app_dir\0"s +
      windowsAppDir() + "\0kxstat_jre_name\0Java\0kxstat_launched_from_dynprops\0"s + kProbe;
  EXPECT_EQ(readWholeFile(properties), expected);
  EXPECT_NE(r.output.find("[JNILauncher] About to execute static void method.\n"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("[JNILauncher] Done!\n"), std::string::npos) << r.output;
  // The stub program writes this record only when it runs, so its absence means nothing was
  // spawned.
  EXPECT_FALSE(fs::exists(appExecutable().parent_path() / "MyApp-record.txt")); // nothing was spawned
}

TEST_F(AppLaunch, ClientOnlyRuntimeWithoutClassPathOrArguments) {
  // With a version 2 launch file, no class path and no extra arguments, only -Xmx and -Xms remain,
  // and the properties file is the only argument.
  runtime.clientOnly = true;
  file.version = 2;
  file.classPath.clear();
  file.extraArguments.clear();
  file.mainClass = "Main";
  runtime.knownClasses = {"Main"};
  const ProcessResult r = launch();
  EXPECT_EQ(r.exitCode, 0u) << r.output;
  const Lines record = jvmRecord();
  EXPECT_EQ(recordedOptions(record), (Lines{"-Xmx256m", "-Xms64m"}));
  EXPECT_EQ(recordedArguments(record).size(), 1u); // the properties file only
  // The server library is tried first and fails once.
  EXPECT_NE(r.output.find("[Utils] LoadLibrary failed with error"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("client\\jvm.dll). JVM looks good.\n"), std::string::npos) << r.output;
}

// Each instance makes the stub virtual machine fail at the named step.
class AppLaunchFallback : public AppLaunch, public ::testing::WithParamInterface<std::string> {};

TEST_P(AppLaunchFallback, FailureInsideTheVirtualMachineFallsBackToASeparateProcess) {
  runtime.failAt = GetParam();
  const ProcessResult r = launch(0, false, {"arg"});
  EXPECT_EQ(r.exitCode, 0u) << r.output;
  EXPECT_NE(r.output.find("[Extractor] JNI launch failed. Attempting legacy spawn instead\n"), std::string::npos);
  // The 11 arguments are the program, the four options, "-cp" with the class path, the main class
  // in dotted form, the properties file, "extra one" and "arg".
  const Lines spawned = recordedArguments(spawnedRecord(appExecutable()));
  ASSERT_EQ(spawned.size(), 11u) << r.output;
  EXPECT_EQ(Lines(spawned.begin() + 1, spawned.begin() + 8),
            (Lines{"-Xmx256m", "-Xms64m", "-Dadd=1", "-Dadd=2", "-cp",
                   windowsAppDir() + "\\lib\\a.jar;" + windowsAppDir() + "\\lib\\b.jar", "com.example.Main"}));
  EXPECT_EQ(spawned[8].rfind(windowsAppDir() + "\\unrestricted\\KXLaunchProperties-", 0), 0u) << spawned[8];
  EXPECT_EQ(Lines(spawned.begin() + 9, spawned.end()), (Lines{"extra one", "arg"}));
}

// Failures in both creation and class lookup must fall back to a separate process.
INSTANTIATE_TEST_SUITE_P(Steps, AppLaunchFallback, ::testing::Values("create", "findclass"));

TEST_F(AppLaunch, ForceSpawnPassesEveryTextIntactToTheRuntimeCopy) {
  // The runtime is laid out here so launch() skips its own layout and the "WL" mark survives.
  runtime.withWindowsLauncher = true;
  layOutStubRuntime(jre(), runtime);
  // Marks the windowed launcher so its copy can be told from javaw.exe.
  writeWholeFile(jre() / "bin" / "windowslauncher.exe", readWholeFile(jre() / "bin" / "windowslauncher.exe") + "WL");
  // A trailing backslash, embedded quotes, a double space and an empty string must all reach the
  // spawned program unchanged.
  const Lines tricky{R"(C:\ends\with\)", R"(has "quotes")", "two  spaces", ""};
  file.extraArguments = tricky;
  const ProcessResult r = launch(0, true);
  EXPECT_EQ(r.exitCode, 0u) << r.output;
  // A forced spawn never tries in-process: the stub virtual machine writes no record, and the log
  // shows a spawn after the launch-class line and no JNI launch.
  EXPECT_TRUE(jvmRecord().empty()); // no attempt in process
  const std::string launching = "[Extractor] This is a newer extractor... launchclass is 0\n";
  const size_t at = r.output.find(launching);
  ASSERT_NE(at, std::string::npos) << r.output;
  EXPECT_NE(r.output.find("+++ Start: Spawn launch", at), std::string::npos);
  EXPECT_EQ(r.output.find("JNI Launch"), std::string::npos);

  const std::string copy = readWholeFile(appExecutable());
  // MyApp.exe ends with the "WL" mark, so it was copied from the windowed launcher.
  EXPECT_EQ(copy.substr(copy.size() - 2), "WL");
  const Lines spawned = recordedArguments(spawnedRecord(appExecutable()));
  ASSERT_GE(spawned.size(), tricky.size());
  // The launch file's arguments come last, so the final four must equal tricky.
  EXPECT_EQ(Lines(spawned.end() - tricky.size(), spawned.end()), tricky);
}

TEST_F(AppLaunch, LastSuccessfulOptionsReplaceTheAdditionalOptions) {
  fs::create_directories(master() / "KXApps");
  // The file holds a count, then that many NUL-terminated options. They replace the launch file's
  // "-Dadd" options, and the log shows "-Dadd=2" skipped.
  writeWholeFile(master() / "KXApps" / ("JRE-LastSuccessfulOptions-" + kJreFolder), "3\0-Da=1\0-Db=2\0-Dc=3\0"s);
  const ProcessResult r = launch();
  EXPECT_EQ(r.exitCode, 0u) << r.output;
  EXPECT_EQ(recordedOptions(jvmRecord()), (Lines{classPathOption(), "-Xmx256m", "-Xms64m", "-Da=1", "-Db=2", "-Dc=3"}));
  EXPECT_NE(r.output.find("[Extractor] jvmArgCount:5 emptyArgs:2 so addToJVM:0\n"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("[Extractor] Skipping option -Dadd=2\n"), std::string::npos);
  const std::string properties = readWholeFile(recordedArguments(jvmRecord()).at(0));
  // "\0003" is the escape \000 followed by '3', so the count 3 is not swallowed into the escape.
  EXPECT_NE(properties.find("\0kxstat_jvm_options_count\0003\0kxstat_jvm_options_0\0-Da=1\0"s), std::string::npos);
  EXPECT_NE(properties.find("\0kxstat_jvm_options_2\0-Dc=3"s), std::string::npos);
}

// Recorded options that a launch cannot pass stop no launch: the file is passed over and the launch
// file's own additional options take its place.
TEST_F(AppLaunch, LastSuccessfulOptionsThatDoNotFitAreIgnored) {
  // Builds such a file: the count, a NUL, then count copies of the option, each NUL-terminated.
  const auto lsoFile = [](size_t count, const std::string& option) {
    std::string bytes = std::to_string(count) + '\0';
    for (size_t i = 0; i < count; ++i) bytes += option + '\0';
    return bytes;
  };
  const struct {
    const char* what;
    std::string bytes;
  } rows[] = {
      {"more options than the list holds", lsoFile(999, "-Dx=1")},
      {"more text than the properties hold", lsoFile(250, "-Dlong=" + std::string(1000, 'v'))},
  };
  fs::create_directories(master() / "KXApps");
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    writeWholeFile(master() / "KXApps" / ("JRE-LastSuccessfulOptions-" + kJreFolder), row.bytes);
    // The old record is removed so each row reads only its own launch.
    fs::remove(stubJvmFolder(jre()) / "stub-jvm-record.txt");
    const ProcessResult r = launch();
    EXPECT_EQ(r.exitCode, 0u) << r.output;
    EXPECT_NE(r.output.find("holds more than a launch can pass; ignoring it\n"), std::string::npos) << r.output;
    const Lines record = jvmRecord();
    EXPECT_EQ(recordedOptions(record), (Lines{classPathOption(), "-Xmx256m", "-Xms64m", "-Dadd=1", "-Dadd=2"}));
    const Lines arguments = recordedArguments(record);
    ASSERT_FALSE(arguments.empty()) << r.output;
    // An ignored file leaves no jvm_options keys in the properties.
    EXPECT_EQ(readWholeFile(arguments[0]).find("jvm_options"), std::string::npos);
  }
}

// Launch class 1 tests a candidate, named by its full path in place of the runtime name. The
// candidate's exit code 72 becomes the probe's exit code.
TEST_F(AppLaunch, CompatibilityTestReturnsTheCandidatesExitCode) {
  layOutStubRuntime(jre(), runtime);
  const fs::path candidate = jre() / "bin" / "java.exe";
  setStubProgramExitCode(candidate, 72);
  const ProcessResult r = launch(1, false, {}, folder.launcherPath("master\\" + kJreFolder + "\\bin\\java.exe"));
  EXPECT_EQ(r.exitCode, 72u) << r.output;
  const Lines spawned = recordedArguments(stubProgramRecord(candidate));
  ASSERT_GE(spawned.size(), 8u) << r.output;
  EXPECT_EQ(spawned[7], "com.example.Compat");
  // A test that reports success with 72 still logs the failure lines.
  EXPECT_NE(r.output.find("[ERROR] Attempt to launch app failed with return code 72!"), std::string::npos);
  EXPECT_NE(r.output.find("Not a private JRE (no need to check for LSO file)"), std::string::npos);
}

TEST_F(AppLaunch, LaunchesThatCannotBeMadeEndTheRunWithoutStartingAnything) {
  layOutStubRuntime(jre(), runtime);
  // The app folder "Nothing" has no launch file.
  ProcessResult r = runProgram(kProbe, "\"" + kProbe + "\" \"" + folder.launcherPath("master") + "\" Nothing Java 0 0",
                               folder.launcherPath());
  EXPECT_EQ(r.exitCode, 1u);
  EXPECT_NE(r.output.find("Unable to open launch file"), std::string::npos) << r.output;

  r = launch(0, false, {}, "NoSuchJre");
  EXPECT_EQ(r.exitCode, 1u);
  EXPECT_NE(r.output.find("No private JRE available!"), std::string::npos) << r.output;

  // 1001 application arguments are refused.
  file.extraArguments = Lines(1001, "x");
  r = launch();
  EXPECT_EQ(r.exitCode, 1u);
  EXPECT_NE(r.output.find("The launch is refused: the launch file has too many application arguments"),
            std::string::npos)
      << r.output;

  file.extraArguments.clear();
  // A single class path entry of 1004 characters is refused.
  file.classPath = {std::string(1000, 'c') + ".jar"};
  r = launch();
  EXPECT_EQ(r.exitCode, 1u);
  EXPECT_NE(r.output.find("The launch is refused: a class path entry is too long"), std::string::npos) << r.output;

  // Within the launch's own limits, but more than the spawner's slots.
  file.classPath = LaunchFile().classPath;
  file.extraArguments = Lines(500, "x");
  // 500 arguments fit the launch's own limits, but a forced spawn refuses them.
  r = launch(0, true);
  EXPECT_EQ(r.exitCode, 1u);
  EXPECT_NE(r.output.find("The launch is refused: there are more texts than a spawn can pass"), std::string::npos)
      << r.output;
  // Neither the virtual machine nor a spawned program ran.
  EXPECT_TRUE(jvmRecord().empty());
  EXPECT_FALSE(fs::exists(jre() / "bin" / "MyApp-record.txt"));
}

} // namespace
