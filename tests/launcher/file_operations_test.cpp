// Folder copy, deletion, the rename with its copy fallback, and the subsystem patch.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#if !defined(_WIN32)
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

#include "captured_console.h"
#include "files/entry_kind.h"
#include "files/file_open.h"
#include "files/file_operations.h"
#include "files/subsystem_patch.h"
#include "log/launcher_log.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// a.txt, .x (skipped: a dot and one letter), .abc (copied), sub/b.txt
void fillSample(const fs::path& folder) {
  fs::create_directories(folder / "sub");
  writeWholeFile(folder / "a.txt", "A");
  writeWholeFile(folder / ".x", "hidden");
  writeWholeFile(folder / ".abc", "dots");
  writeWholeFile(folder / "sub" / "b.txt", std::string(120000, 'b')); // more than one copy chunk
}

// CapturedConsole catches the launcher's log. A folder counts as no file, and a missing path is
// neither a file nor readable and writable.
TEST(FileOperations, ExistenceAndAccess) {
  TempFolder t;
  writeWholeFile(t.path() / "f", "x");
  CapturedConsole console;
  EXPECT_TRUE(fileExists(t.launcherPath("f")));
  EXPECT_FALSE(fileExists(t.launcherPath())); // a folder is no file
  EXPECT_FALSE(fileExists(t.launcherPath("missing")));
  EXPECT_TRUE(canReadAndWrite(t.launcherPath("f")));
  EXPECT_FALSE(canReadAndWrite(t.launcherPath("missing")));
}

// Besides the full tree, an empty source makes an empty target and returns 0, and a missing source
// returns 1.
TEST(FileOperations, CopyFolderCopiesTreesAndSkipsDotEntries) {
  TempFolder t;
  fillSample(t.path() / "src");
  fs::create_directory(t.path() / "dst");
  fs::create_directory(t.path() / "empty");
  fs::create_directory(t.path() / "dst2");
  CapturedConsole console;
  EXPECT_EQ(CopyFolder(t.launcherPath("src"), t.launcherPath("dst")), 0);
  EXPECT_EQ(readWholeFile(t.path() / "dst" / "a.txt"), "A");
  EXPECT_EQ(readWholeFile(t.path() / "dst" / "sub" / "b.txt"), std::string(120000, 'b'));
  EXPECT_TRUE(fs::exists(t.path() / "dst" / ".abc"));
  EXPECT_FALSE(fs::exists(t.path() / "dst" / ".x"));
  EXPECT_EQ(CopyFolder(t.launcherPath("empty"), t.launcherPath("dst2")), 0);
  EXPECT_TRUE(fs::is_empty(t.path() / "dst2"));
  EXPECT_EQ(CopyFolder(t.launcherPath("missing"), t.launcherPath("dst2")), 1);
}

TEST(FileOperations, DeleteFolderEmptiesTheFolderButNeverFollowsLinks) {
  TempFolder t;
  // The link points out of the folder being emptied. Creating it can fail, for example without the
  // right to make symlinks, so the error is kept and the link check runs only if it exists.
  fillSample(t.path() / "victim");
  fs::create_directories(t.path() / "outside");
  writeWholeFile(t.path() / "outside" / "keep.txt", "keep");
  std::error_code linkError;
  fs::create_directory_symlink(t.path() / "outside", t.path() / "victim" / "link", linkError);
  CapturedConsole console;
  // The folder itself stays and its contents go, except ".x". The file behind the link survives,
  // which shows the link was not followed.
  EXPECT_EQ(DeleteFolder(t.launcherPath("victim")), 0);
  EXPECT_TRUE(fs::is_directory(t.path() / "victim"));
  EXPECT_FALSE(fs::exists(t.path() / "victim" / "a.txt"));
  EXPECT_FALSE(fs::exists(t.path() / "victim" / "sub"));
  EXPECT_TRUE(fs::exists(t.path() / "victim" / ".x")); // a dot and one letter is skipped
  EXPECT_EQ(readWholeFile(t.path() / "outside" / "keep.txt"), "keep");
  if (!linkError) {
    // symlink_status looks at the link itself, so a link that still exists is seen even when its
    // target is gone.
    EXPECT_FALSE(fs::exists(fs::symlink_status(t.path() / "victim" / "link")));
  }
  EXPECT_EQ(DeleteFolder(t.launcherPath("missing")), 1);
}

TEST(FileOperations, RenameIntoAFreshName) {
  TempFolder t;
  fillSample(t.path() / "a");
  CapturedConsole console;
  // The target comes first and the source second.
  EXPECT_TRUE(renameFolder(t.launcherPath("b"), t.launcherPath("a")));
  EXPECT_TRUE(fs::exists(t.path() / "b" / "a.txt"));
  EXPECT_FALSE(fs::exists(t.path() / "a"));
}

// A non-empty target makes the plain rename fail. The copy then merges the source in: a.txt is
// overwritten, other.txt stays, the source stays, and the log says a copy was used.
TEST(FileOperations, RenameOntoANonEmptyFolderFallsBackToACopy) {
  TempFolder t;
  fillSample(t.path() / "src");
  fs::create_directory(t.path() / "dst");
  writeWholeFile(t.path() / "dst" / "a.txt", "old");
  writeWholeFile(t.path() / "dst" / "other.txt", "other");
  CapturedConsole console;
  EXPECT_TRUE(renameFolder(t.launcherPath("dst"), t.launcherPath("src")));
  EXPECT_EQ(readWholeFile(t.path() / "dst" / "a.txt"), "A");
  EXPECT_EQ(readWholeFile(t.path() / "dst" / "other.txt"), "other");
  EXPECT_TRUE(fs::exists(t.path() / "src" / "a.txt")); // the source stays after a copy
  EXPECT_NE(console.text().find("[Rename] Can do no better than a copy on this filesystem\n"), std::string::npos);
}

#if !defined(_WIN32)
// A disk that fills up: every write to /dev/full fails. A small file fails only when its stream is
// closed, a larger one already while it is written.
TEST(FileOperations, CopiesThatCannotBeWrittenWholeFail) {
  // Nothing can be checked without the device.
  if (!fs::is_character_file("/dev/full")) GTEST_SKIP() << "this machine has no /dev/full";
  // A size of 1 fails only on close and 120000 fails already while writing, so the two sizes cover
  // both points where the write can fail.
  for (const size_t size : {size_t{1}, size_t{120000}}) {
    SCOPED_TRACE(size);
    TempFolder t;
    fs::create_directories(t.path() / "src");
    fs::create_directories(t.path() / "dst");
    writeWholeFile(t.path() / "src" / "a.txt", std::string(size, 'a'));
    // The target file is a link to the full device, so the copy's writes go there.
    fs::create_symlink("/dev/full", t.path() / "dst" / "a.txt");
    fs::create_symlink("/dev/full", t.path() / "full");
    CapturedConsole console;
    EXPECT_EQ(CopyFolder(t.launcherPath("src"), t.launcherPath("dst")), 1);
    EXPECT_NE(console.text().find("[CopyFolder] *************************** Unable to write the copy"),
              std::string::npos);

    // copyFile takes a target path and an open source stream. It must log under [Extractor] and
    // remove the link it could not fill.
    copyFile(t.launcherPath("full"), openFile(t.launcherPath("src\\a.txt"), "rb"));
    EXPECT_NE(console.text().find("[Extractor] *************************** Unable to write the copy"),
              std::string::npos);
    EXPECT_FALSE(fs::exists(fs::symlink_status(t.path() / "full"))) << "the cut copy is removed";
  }
}

// The rename fails across file systems, and the copy fails on an entry that cannot be opened (a
// socket): the run ends, and the target folder the copy had to make is taken away again.
TEST(FileOperationsDeath, RenameWhoseCopyFailsTooEndsTheRunAndLeavesNoPartCopy) {
  // Forked, so that the run ends on this test's folders.
  const std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "fast");
  TempFolder t;
  struct stat tempInfo {
  }, shmInfo{};
  // The rename must fail across file systems. Differing st_dev values show that /dev/shm and the
  // temp folder are on different file systems.
  if (stat("/dev/shm", &shmInfo) != 0 || stat(t.path().c_str(), &tempInfo) != 0 || shmInfo.st_dev == tempInfo.st_dev) {
    GTEST_SKIP() << "needs /dev/shm on a file system of its own";
  }
  // The name comes from the temp folder's own name, so it is unique per test folder.
  const fs::path source = fs::path("/dev/shm") / ("kx-" + t.path().filename().string());
  fillSample(source);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = (source / "socket").string();
  // sun_path has a fixed size, and ASSERT_LT keeps room for strcpy's terminator.
  ASSERT_LT(socketPath.size(), sizeof(address.sun_path));
  std::strcpy(address.sun_path, socketPath.c_str());
  const int socketFd = socket(AF_UNIX, SOCK_STREAM, 0);
  // Binding creates a socket entry in the source tree, which the copy cannot open.
  ASSERT_EQ(bind(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);

  // In the child, the log goes to stderr so the regex can match it: first the failed copy, then
  // the message that the target could not be put in place, with exit code 1.
  EXPECT_EXIT(
      {
        logSetConsoleStream(stderr);
        renameFolderOrEnd(t.launcherPath("target"), source.string());
      },
      testing::ExitedWithCode(1), "Copy failed too! Severe filesystem issues.\n(.|\n)*Unable to put .*target in place");
  close(socketFd);
  // The parent checks the result: no partial target is left, and the source is untouched.
  EXPECT_FALSE(fs::exists(t.path() / "target"));
  EXPECT_TRUE(fs::exists(source / "a.txt")) << "the source stays";
  fs::remove_all(source);
  GTEST_FLAG_SET(death_test_style, style);
}
#endif

// A minimal PE image: DOS header pointing at offset 0x80, the signature there, a subsystem of 3. An
// earlier stray "PE\0\0" must not be taken for the header.
std::string peImage(unsigned char subsystem) {
  // The size is 0x80 for the DOS part, 4 for the signature, 20 for the file header and 96 for the
  // optional header. The subsystem byte sits at 0x80+4+88 = 220, because 88 is the 20-byte file
  // header plus offset 68 in the optional header.
  std::string image(0x80 + 4 + 20 + 96, '\0');
  image[0] = 'M';
  image[1] = 'Z';
  // The stray signature at 0x10 sits before the real header.
  image.replace(0x10, 4, "PE\0\0"s);
  // 0x3C holds the header offset. Only its low byte is set, giving 0x80 = 128.
  image[0x3C] = static_cast<char>(0x80);
  image.replace(0x80, 4, "PE\0\0"s);
  image[0x80 + 4 + 88] = static_cast<char>(subsystem);
  return image;
}

TEST(SubsystemPatch, WritesTheWindowedSubsystemAtTheHeadersField) {
  TempFolder t;
  // A console image (3) and an already windowed one (2) both end as 2. Every byte before the field
  // is unchanged, and the old value is logged as "Was 03" or "Was 02".
  for (unsigned char before : {3, 2}) {
    writeWholeFile(t.path() / "tool.exe", peImage(before));
    CapturedConsole console;
    patchWindowsSubsystem(t.launcherPath("tool.exe"));
    const std::string after = readWholeFile(t.path() / "tool.exe");
    EXPECT_EQ(after[0x80 + 4 + 88], 2);
    EXPECT_EQ(after.substr(0, 0x80 + 4 + 88), peImage(before).substr(0, 0x80 + 4 + 88));
    char was[32];
    std::snprintf(was, sizeof(was), "Was %02X\n", before);
    EXPECT_NE(console.text().find(was), std::string::npos);
    // 132 is 0x80 plus the 4 signature bytes, and 132 + 88 = 220 is the subsystem byte.
    EXPECT_NE(console.text().find("Found marker OK at 132 [+88 = 220]\n"), std::string::npos);
  }
}

// The threadsafe style re-runs the test binary for each death check.
TEST(SubsystemPatchDeath, FilesWithoutAValidHeaderEndTheRun) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  TempFolder t;
  std::string wrongPointer = peImage(3);
  wrongPointer[0x3C] = 0x10 + 1; // points next to the stray signature
  // The bad cases are no "MZ" at all, a header offset of 0x11 that points just past the stray
  // signature at 0x10, and an image cut at 0x90 = 144 bytes. That last one keeps the signature but
  // is shorter than the field at 220.
  const std::string cases[] = {"PE\0\0 but no DOS header"s, wrongPointer, peImage(3).substr(0, 0x90)};
  for (const std::string& bytes : cases) {
    writeWholeFile(t.path() / "bad.exe", bytes);
    EXPECT_EXIT(
        {
          logSetConsoleStream(stderr);
          patchWindowsSubsystem(t.launcherPath("bad.exe"));
        },
        testing::ExitedWithCode(1), "Could not find marker: SS edit - PE sig");
  }
  // A missing file ends the run with its own message.
  EXPECT_EXIT(
      {
        logSetConsoleStream(stderr);
        patchWindowsSubsystem(t.launcherPath("none.exe"));
      },
      testing::ExitedWithCode(1), "Could not open file");
}

} // namespace
