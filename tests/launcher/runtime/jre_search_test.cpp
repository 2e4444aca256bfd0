// The search for a compatible Java runtime on the machine, over stub runtimes under a test
// PROGRAMFILES: versions read from the version resource, the compatibility test through the
// runtime's own launcher, and the copy of the first runtime that passes.
#include <gtest/gtest.h>

#include <filesystem>

#include "captured_console.h"
#include "install_bundle.h"
#include "runtime/java_check.h"
#include "runtime/jre_search.h"
#include "scoped_environment.h"
#include "stub_runtime.h"
#include "temp_folder.h"
#include "wine_process.h"

namespace {

namespace fs = std::filesystem;

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

struct Candidate {
  int number;            // ...\Java\jre<number>
  bool oldJava = false;  // java.exe of version 1.8 (major 1)
  bool unpack200 = true; // bin\unpack200.exe present
  int exitCode = 0;      // what the compatibility test exits with
};

class JreSearchTest : public ::testing::Test {
protected:
  void SetUp() override { installGu(master.path(), "700"); }

  fs::path candidateFolder(int number) const { return programFiles.path() / "Java" / ("jre" + std::to_string(number)); }

  void lay(const Candidate& c) {
    const fs::path folder = candidateFolder(c.number);
    layOutStubRuntime(folder);
    if (c.oldJava)
      fs::copy_file(KX_OTHER_VERSION_JAVA_EXE, folder / "bin" / "java.exe", fs::copy_options::overwrite_existing);
    if (c.unpack200) writeWholeFile(folder / "bin" / "unpack200.exe", "the pack200 tool");
    setStubProgramExitCode(folder / "bin" / "javaw.exe", c.exitCode);
  }

  JreSearchResult search() {
    ScopedEnvironment env({{"PROGRAMFILES", windowsPathOf(programFiles.path().string())}});
    JreSearchRequest request;
    request.javaVersion = "8";
    request.masterFolder = master.launcherPath();
    return JRESearch(request);
  }

  TempFolder programFiles;
  TempFolder master;
  CapturedConsole console;
};

TEST_F(JreSearchTest, VersionComesFromTheVersionResource) {
  lay({17});
  lay({16, true});
  EXPECT_EQ(JavaCheck((candidateFolder(17) / "bin" / "java.exe").string()), "17");
  EXPECT_EQ(JavaCheck((candidateFolder(16) / "bin" / "java.exe").string()), "1");
  EXPECT_EQ(JavaCheck((candidateFolder(17) / "lib" / "rt.jar").string()), "0");
}

TEST_F(JreSearchTest, FirstCompatibleRuntimeFromTheTopIsCopied) {
  lay({19, true, true, 72});   // too old a version: never tested
  lay({17, false, true, 1});   // fails the compatibility test
  lay({14, false, false, 72}); // no unpack200
  lay({11, false, true, 72});  // the one
  lay({9, false, true, 72});   // would pass too, but comes later
  const JreSearchResult found = search();
  EXPECT_EQ(found.version, "00000000000");
  ASSERT_FALSE(found.jreTemp.empty());
  EXPECT_TRUE(fs::exists(fs::path(found.jreTemp) / "bin" / "unpack200.exe"));

  EXPECT_TRUE(stubProgramRecord(candidateFolder(19) / "bin" / "javaw.exe").empty());
  EXPECT_TRUE(stubProgramRecord(candidateFolder(14) / "bin" / "javaw.exe").empty());
  EXPECT_FALSE(stubProgramRecord(candidateFolder(17) / "bin" / "javaw.exe").empty());
  const auto tested = stubProgramRecord(candidateFolder(11) / "bin" / "javaw.exe");
  ASSERT_FALSE(tested.empty());
  EXPECT_TRUE(has(tested.front(), "com.example.Compat")) << tested.front();
  EXPECT_TRUE(stubProgramRecord(candidateFolder(9) / "bin" / "javaw.exe").empty());

  const std::string log = console.text();
  EXPECT_TRUE(has(log, "[JRESearch] JRE version is NOT OK\n"));
  EXPECT_TRUE(has(log, "[JRESearch] JRE failed compatibility test\n"));
  EXPECT_TRUE(has(log, "[JRESearch] JRE does not exist or does not have unpack200\n"));
}

TEST_F(JreSearchTest, NoCompatibleRuntimeLeavesTheVersionEmpty) {
  lay({8, false, true, 0});
  const JreSearchResult found = search();
  EXPECT_EQ(found.version, "");
  const std::string log = console.text();
  for (int n = 20; n >= 5; --n) EXPECT_TRUE(has(log, "[JRESearch] Checking for JRE " + std::to_string(n) + "\n"));
}

} // namespace
