// The pieces a launch is built from: command-line quoting, the Spawner's slots, fields of the
// launcher's small data files, the options handed to the virtual machine and the launch properties
// file.
#include <gtest/gtest.h>

#include "captured_console.h"
#include "files/file_fields.h"
#include "files/file_open.h"
#include "launch/command_line_quoting.h"
#include "launch/jni_launch.h"
#include "launch/launch_properties.h"
#include "launch/spawner.h"
#include "locations/path_join.h"
#include "temp_folder.h"

namespace {

using namespace std::string_literals;

// Unit checks of the launch pieces, each driven directly with small inputs. quoteArgument and
// joinCommandLine are compared with literal expected strings. A Spawner is filled past its slots
// and its console log searched. FileFields reads fields and numbers from a file it writes first.
// buildJniOptions is pushed to its array and buffer limits. A property block is copied, extended
// and written as a launch properties file whose bytes are compared. Most tests wrap their calls in
// CapturedConsole so the lines the code prints can be searched afterwards.
TEST(CommandLineQuoting, TextsSurviveTheRuntimeSplitRules) {
  // Each row pairs a raw argument with the exact quoted form quoteArgument must return. Example:
  // a\"b has one backslash before a quote, so that backslash is doubled to two and the quote
  // becomes \", giving "a\\\"b".
  const struct {
    std::string text;
    std::string quoted;
  } cases[] = {
      {"", R"("")"},
      {"plain", R"("plain")"},
      {"two words", R"("two words")"},
      {R"(say "hi")", R"("say \"hi\"")"},
      {R"(C:\dir\)", R"("C:\dir\\")"}, // would otherwise escape its closing quote
      {R"(C:\dir\\)", R"("C:\dir\\\\")"},
      {R"(\\server\share)", R"("\\server\share")"}, // backslashes not before a quote stay single
      {R"(a\"b)", R"("a\\\"b")"},
      {R"(a\\"b)", R"("a\\\\\"b")"},
  };
  // The streamed text labels a failure with the row's raw input.
  for (const auto& c : cases) EXPECT_EQ(quoteArgument(c.text), c.quoted) << c.text;
}

TEST(CommandLineQuoting, JoinedLineEndsWithASpaceAndRespectsItsCapacity) {
  // Each argument is quoted and followed by one space, so the joined line ends with a space even
  // after the last argument.
  EXPECT_EQ(joinCommandLine({"a.exe", "x y"}), R"("a.exe" "x y" )"s);
  const std::string line = R"("abc" )"; // 6 bytes and the NUL
  // The capacity counts the terminating NUL: the 6-byte line needs 7, and a capacity of 6 gives
  // nullopt rather than a shortened line.
  EXPECT_EQ(joinCommandLine({"abc"}, 7), line);
  EXPECT_EQ(joinCommandLine({"abc"}, 6), std::nullopt);
}

TEST(Spawner, HoldsTheProgramAnd498ArgumentsAndStartsNothingOnceOneIsLost) {
  CapturedConsole console;
#if defined(_WIN32)
  const std::string program = "prog.exe";
#else
  const std::string program = "true"; // would start and succeed
#endif
  Spawner spawner = createSpawner();
  setSpawnerExecutable(spawner, program);
  // The program plus 498 arguments fill 499 texts, and each of these appends reports true.
  for (int i = 0; i < 498; ++i) EXPECT_TRUE(appendSpawnerArgument(spawner, "arg" + std::to_string(i)));
  // Once every slot is used, appends report false and leave texts as they were, as the size check
  // below confirms.
  EXPECT_FALSE(appendSpawnerArgument(spawner, "arg498"));
  EXPECT_FALSE(appendSpawnerArgument(spawner, "arg499"));
  // Slot 0 holds the program, so the last argument that fits, arg497, sits at index 498.
  ASSERT_EQ(spawner.texts.size(), 499u);
  EXPECT_EQ(spawner.texts[0], program);
  EXPECT_EQ(spawner.texts[498], "arg497");
  // Both run forms return -1 because some arguments found no slot. Outside Windows the program
  // would otherwise start and succeed, so -1 can only come from that refusal.
  EXPECT_EQ(runSpawnerAndWait(spawner), -1);
  EXPECT_EQ(runSpawner(spawner), -1);
  const std::string log = console.text();
  EXPECT_NE(log.find("[Spawner] Creating spawner\n"), std::string::npos);
  EXPECT_NE(log.find("[Spawner] Setting spawner exe to " + program + "\n"), std::string::npos);
  EXPECT_NE(log.find("[Spawner] Appended argument arg497\n"), std::string::npos);
  EXPECT_NE(log.find("[Spawner] WARNING: couldn't append argument arg498\n"), std::string::npos);
  EXPECT_NE(log.find("[Spawner] WARNING: couldn't append argument arg499\n"), std::string::npos);
  EXPECT_NE(log.find("[Spawner] Some arguments found no slot; not starting the process\n"), std::string::npos);
}

#if !defined(_WIN32)
// The runtime's own steps get a time limit: a child still running then is ended and the step fails.
TEST(Spawner, ChildStillRunningAtTheTimeLimitIsEndedAndCountsAsFailed) {
  CapturedConsole console;
  Spawner hanging = createSpawner();
  setSpawnerExecutable(hanging, "/bin/sleep");
  appendSpawnerArgument(hanging, "60");
  // The 200 ms limit ends sleep 60 long before it would finish. The outcome is -1 and a log line
  // naming the limit.
  EXPECT_EQ(runSpawnerAndWaitLimited(hanging, 200), -1);
  EXPECT_NE(console.text().find("did not end within 200 ms"), std::string::npos);

  Spawner quick = createSpawner();
  setSpawnerExecutable(quick, "/bin/sh");
  appendSpawnerArgument(quick, "-c");
  appendSpawnerArgument(quick, "exit 72");
  // A child that ends within the limit has its own exit status returned: here 72 from the shell.
  EXPECT_EQ(runSpawnerAndWaitLimited(quick, 60000), 72);
}
#endif

// The fixture writes the given bytes to a file in a temporary folder and opens it for binary
// reading. The handle is kept in file, so TearDown closes it even when an expectation fails
// partway.
class FileFields : public ::testing::Test {
protected:
  std::FILE* open(const std::string& bytes) {
    writeWholeFile(folder.path() / "f", bytes);
    file = openFile(folder.launcherPath("f"), "rb");
    return file;
  }
  void TearDown() override {
    if (file) std::fclose(file);
  }
  TempFolder folder;
  std::FILE* file = nullptr;
};

TEST_F(FileFields, FieldsNumbersAndTheEndOfTheFile) {
  // Fields are NUL-separated. The s suffix keeps the embedded NULs, which a plain string literal
  // would cut at the first one.
  std::FILE* in = open("12\0main.Class\0\0 -7x\0last"s);
  EXPECT_EQ(readFileNumber(in), 12);
  EXPECT_EQ(readFileField(in, 1024), "main.Class");
  // The doubled NUL after main.Class makes an empty field.
  EXPECT_EQ(readFileField(in, 1024), "");
  // The field " -7x" reads as -7: the leading space and the trailing letter don't stop the number.
  EXPECT_EQ(readFileNumber(in), -7);
  EXPECT_EQ(readFileField(in, 1024), "last"); // the end of the file ends a field too
  // Past the end of the file, a field reads as empty and a number reads as 0.
  EXPECT_EQ(readFileField(in, 1024), "");
  EXPECT_EQ(readFileNumber(in), 0);
}

TEST_F(FileFields, AnOverlongFieldStopsAtItsCapacityAndLeavesTheRest) {
  std::FILE* in = open("abcdefgh\0next\0"s);
  // The warning is printed to standard output, so gtest's own capture is used here instead of
  // CapturedConsole.
  testing::internal::CaptureStdout();
  // A capacity of 5 keeps 4 characters plus the terminator. The rest of the field, efgh, is then
  // read as the next field instead of being skipped.
  EXPECT_EQ(readFileField(in, 5), "abcd");
  const std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_EQ(printed, "***WARNING - STRING TOO LONG FOR ALLOC 4>5! (READSTRING) [abcd]\n");
  EXPECT_EQ(readFileField(in, 1024), "efgh");
  EXPECT_EQ(readFileField(in, 1024), "next");
}

TEST(JniOptions, ClassPathOptionFirstThenTheJvmArguments) {
  CapturedConsole console;
  // With no class path entries, no class path option is added. Otherwise the entries are joined
  // with ';' into one option placed before the JVM arguments.
  EXPECT_EQ(buildJniOptions({"-Xmx64m"}, {}), (std::vector<std::string>{"-Xmx64m"}));
  EXPECT_EQ(buildJniOptions({"-Xmx64m", "-Dx=y"}, {"a.jar", "b.jar"}),
            (std::vector<std::string>{"-Djava.class.path=a.jar;b.jar", "-Xmx64m", "-Dx=y"}));
  EXPECT_EQ(buildJniOptions({}, {}), std::vector<std::string>{});
}

TEST(JniOptions, MoreThanTheArrayOrTheClassPathBufferHoldsIsRefused) {
  CapturedConsole console;
  // 99 arguments plus the class path option make 100 entries and are accepted; 100 arguments plus
  // the option make 101 and are refused.
  EXPECT_TRUE(buildJniOptions(std::vector<std::string>(99, "-X"), {"a.jar"}));
  EXPECT_FALSE(buildJniOptions(std::vector<std::string>(100, "-X"), {"a.jar"}));
  const std::string prefix = "-Djava.class.path=";
  // With capacity C and the 18-byte prefix, a value of C-19 bytes gives an option of C-1 bytes,
  // which fits with its NUL. A value of C-18 bytes needs C+1 and is refused.
  EXPECT_TRUE(buildJniOptions({}, {std::string(kJniClassPathCapacity - 1 - prefix.size(), 'c')}));
  EXPECT_FALSE(buildJniOptions({}, {std::string(kJniClassPathCapacity - prefix.size(), 'c')}));
  EXPECT_NE(console.text().find("[JNILaunch] [ERROR]"), std::string::npos);
}

TEST(LaunchProperties, FileHoldsTheEntriesWithoutTheFinalTerminators) {
  TempFolder t;
  std::filesystem::create_directories(t.path() / "app" / "unrestricted");
  PropertyBlock given = makePropertyBlock(64);
  appendDynamicProperty(given, "show_no_ui", "");
  PropertyBlock block = copyForLaunch(given);
  // copyForLaunch sizes the copy at the given block's length plus kLaunchPropertyHeadroom, which
  // leaves room for static entries appended afterwards.
  EXPECT_EQ(block.bytes.size(), propertyBlockLength(given) + kLaunchPropertyHeadroom);
  appendStaticProperty(block, "app_dir", "C:\\m\\app");

  const std::string path = launchPropertiesPath(t.launcherPath("app"), 4242u);
  // "." and ".." and the one folder
  EXPECT_EQ(path, joinPaths({t.launcherPath("app"), "unrestricted", "KXLaunchProperties-4242-3"}));
  CapturedConsole console;
  ASSERT_TRUE(writeLaunchPropertiesFile(path, block));
  // Each entry is a name, a NUL and a value. Dynamic names carry the kxdyna_ prefix and static
  // names kxstat_. The file ends right after the last value.
  EXPECT_EQ(readWholeFile(systemPath(path)), "kxdyna_show_no_ui\0\x04\0kxstat_app_dir\0C:\\m\\app"s);
  // Writing into a folder that doesn't exist makes the write report false.
  EXPECT_FALSE(writeLaunchPropertiesFile(t.launcherPath("missing\\folder\\file"), block));
}

} // namespace
