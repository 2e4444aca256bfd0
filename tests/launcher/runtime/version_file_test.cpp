// The runtime version file from the update server: where the version ends, and every text that must
// never become a folder name or part of a URL.
#include <gtest/gtest.h>

#include "captured_console.h"
#include "runtime/version_file.h"
#include "temp_folder.h"

namespace {

// Each case writes one content and checks both status and text; every refused content leaves the
// text empty. The version ends at the first whitespace, so "17 trailing words" gives "17" and
// "21\r\n" gives "21", while a leading newline leaves nothing before it and counts as kEmpty.
// Fifty characters pass and fifty-one are kTooLong.
TEST(JreVersionFile, ReadsTheVersionAndRefusesAnythingElse) {
  struct Case {
    std::string content;
    JreVersionStatus status;
    std::string version;
  };
  const std::string fifty(50, '7');
  for (const Case& c : {
           Case{"9\n", JreVersionStatus::kValid, "9"},
           Case{"1.8.0_392-b08", JreVersionStatus::kValid, "1.8.0_392-b08"},
           Case{"17 trailing words", JreVersionStatus::kValid, "17"},
           Case{"21\r\n", JreVersionStatus::kValid, "21"},
           Case{fifty, JreVersionStatus::kValid, fifty},
           Case{fifty + "7", JreVersionStatus::kTooLong, ""},
           Case{std::string(100000, '1'), JreVersionStatus::kTooLong, ""},
           Case{"", JreVersionStatus::kEmpty, ""},
           Case{"\n3", JreVersionStatus::kEmpty, ""},
           Case{"..\\..\\x", JreVersionStatus::kBadCharacter, ""},
           Case{"3/../../x", JreVersionStatus::kBadCharacter, ""},
           Case{"3?x=1", JreVersionStatus::kBadCharacter, ""},
           Case{std::string("3\0", 2) + "4", JreVersionStatus::kBadCharacter, ""},
           Case{"<html>404</html>", JreVersionStatus::kBadCharacter, ""},
       }) {
    // Only the first 60 characters go into the trace, so the 100000-character case does not flood
    // the failure output.
    SCOPED_TRACE(c.content.substr(0, 60));
    // Each case gets its own folder and file, so no case reads another's content.
    TempFolder folder;
    writeWholeFile(folder.path() / "version.txt", c.content);
    CapturedConsole console;
    const JreVersion v = readJreVersionFile(folder.launcherPath("version.txt"));
    EXPECT_EQ(v.status, c.status);
    EXPECT_EQ(v.text, c.version);
  }
}

// A file that is not there reports kUnreadable, kept apart from kEmpty for a file whose first
// token is empty.
TEST(JreVersionFile, MissingFileIsUnreadable) {
  TempFolder folder;
  CapturedConsole console;
  EXPECT_EQ(readJreVersionFile(folder.launcherPath("absent.txt")).status, JreVersionStatus::kUnreadable);
}

} // namespace
