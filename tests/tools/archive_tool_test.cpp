// The kxarchive tool end to end: a folder packed, nested, signed and xz-compressed, then extracted by
// the launcher's pipeline, reproduces the tree byte for byte; one changed byte empties the
// destination.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>

#include "archive/archive_reader.h"
#include "archive/lzma_unarchive.h"
#include "captured_console.h"
#include "signature/signature_check.h"
#include "temp_folder.h"
#include "test_keys.h"

namespace fs = std::filesystem;

namespace {

// Maps each path under root, written with "/" separators, to its file bytes or to "<folder>" for a
// folder, so two trees compare equal only when they have the same names and the same contents.
std::map<std::string, std::string> treeOf(const fs::path& root) {
  std::map<std::string, std::string> tree;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string name = fs::relative(entry.path(), root).generic_string();
    tree[name] = entry.is_directory() ? "<folder>" : readWholeFile(entry.path());
  }
  return tree;
}

ArchiveOutcome extractCompressed(const std::string& bytes, const std::string& destination) {
  // The whole archive is written and the buffer closed before extraction starts, so the reader
  // sees the end of input after the last byte rather than waiting for more.
  RingBuffer* input = RingBuffer_create(static_cast<int32_t>(bytes.size()) + 1);
  RingBuffer_write(input, bytes.data(), static_cast<int32_t>(bytes.size()));
  RingBuffer_close(input);
  // Waits until extraction has finished, so the buffer is destroyed only after the reader is done
  // with it.
  const ArchiveOutcome outcome = LzmaUnarchive_wait(startLzmaUnarchive(input, destination, OnRefusal::kReport));
  RingBuffer_destroy(input);
  return outcome;
}

TEST(ArchiveTool, PackedTreeRoundTripsAndATamperedByteIsRefused) {
  TempFolder work;
  const fs::path source = work.path() / "source";
  fs::create_directories(source / "bin");
  fs::create_directories(source / "jre" / "lib");
  fs::create_directories(source / "empty-folder");
  // The tree mixes a nested file, an empty file, an empty folder and two large files, so the round
  // trip exercises each kind of entry, with jre/ packed as a nested archive by --nest.
  writeWholeFile(source / "bin" / "run.txt", "run");
  writeWholeFile(source / "empty.txt", "");
  std::string random(300000, '\0');
  uint32_t x = 12345;
  // Fills the file with the top byte of a linear congruential generator, so the data is the same
  // on every run and compresses poorly.
  for (char& c : random) c = static_cast<char>((x = x * 1103515245 + 12345) >> 24);
  writeWholeFile(source / "jre" / "lib" / "rt.bin", random);
  writeWholeFile(source / "jre" / "release", std::string(100000, 't'));

  const fs::path archive = work.path() / "out.p2.l2";
  const std::string command = std::string(KX_ARCHIVE_TOOL) + " pack " + source.string() + " " + archive.string() +
                              " --key " + KX_TEST_KEY_DER + " --xz --nest jre";
  // std::system returns 0 only when the tool exits with code 0; the command is printed on failure.
  ASSERT_EQ(std::system(command.c_str()), 0) << command;

  CapturedConsole console;
  loadPublicKey(testPublicKeyHex());
  const std::string bytes = readWholeFile(archive);
  fs::create_directory(work.path() / "dest");
  EXPECT_EQ(extractCompressed(bytes, work.launcherPath("dest")), ArchiveOutcome::kAccepted);
  std::map<std::string, std::string> expected = treeOf(source);
  expected.erase("empty.txt"); // an empty file is not created
  // Comparing whole maps catches a missing, extra or changed file or folder.
  EXPECT_TRUE(treeOf(work.path() / "dest") == expected);

  // Bytes inside the compressed data: past the last one, only the xz index and footer follow, and
  // an archive whose bytes all decoded and verified is rightly kept.
  for (size_t at : {size_t{60}, bytes.size() / 3, bytes.size() / 2}) {
    SCOPED_TRACE(at);
    std::string tampered = bytes;
    // Flips the lowest bit of one byte at three offsets: near the start, a third of the way in and
    // half of the way in.
    tampered[at] ^= 0x01;
    // The destination still holds the extracted tree, plus this extra folder, so the emptiness
    // check below shows that a refusal removes earlier content too, not only what this run wrote.
    fs::create_directories(work.path() / "dest" / "leftover");
    EXPECT_EQ(extractCompressed(tampered, work.launcherPath("dest")), ArchiveOutcome::kRefused);
    EXPECT_TRUE(fs::is_empty(work.path() / "dest"));
  }
  clearPublicKey();
}

// Tail entries one by one, as a bundle carries them: a folder as one signed nested archive, a file
// as itself.
TEST(ArchiveTool, EntriesUnpackOneByOneIntoTheirDestination) {
  TempFolder work;
  const fs::path app = work.path() / "app";
  fs::create_directories(app / "lib");
  // The explicit length 7 keeps the embedded NUL bytes, which a plain literal would cut off at the
  // first one.
  writeWholeFile(app / "OmmelLaunch", std::string("5\0Main\0", 7));
  writeWholeFile(app / "lib" / "app.jar", "jar");
  writeWholeFile(work.path() / "version.txt", "42");
  const std::string tool = KX_ARCHIVE_TOOL;
  // The first command packs the app folder as one signed nested entry; the second writes
  // version.txt as a plain, unsigned file entry.
  for (const std::string& command :
       {tool + " entry " + app.string() + " " + (work.path() / "1.entry").string() + " --key " + KX_TEST_KEY_DER,
        tool + " entry " + (work.path() / "version.txt").string() + " " + (work.path() / "2.entry").string()}) {
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }
  // Concatenating the two entry files gives the sequence a bundle's tail carries, read from one
  // buffer.
  const std::string entries = readWholeFile(work.path() / "1.entry") + readWholeFile(work.path() / "2.entry");
  RingBuffer* input = RingBuffer_create(static_cast<int32_t>(entries.size()) + 1);
  RingBuffer_write(input, entries.data(), static_cast<int32_t>(entries.size()));
  RingBuffer_close(input);

  CapturedConsole console;
  loadPublicKey(testPublicKeyHex());
  fs::create_directory(work.path() / "dest");
  EXPECT_EQ(readNextEntry(input, work.launcherPath("dest")), EntryOutcome::kExtracted) << console.text();
  EXPECT_EQ(readNextEntry(input, work.launcherPath("dest")), EntryOutcome::kExtracted);
  // A third read at the end of input reports kEnd rather than an error.
  EXPECT_EQ(readNextEntry(input, work.launcherPath("dest")), EntryOutcome::kEnd);
  RingBuffer_destroy(input);
  clearPublicKey();
  std::map<std::string, std::string> expected = treeOf(app);
  // The nested archive's names are relative to app, so its tree lands at the destination's root,
  // beside version.txt.
  expected["version.txt"] = "42";
  EXPECT_TRUE(treeOf(work.path() / "dest") == expected) << console.text();
}

} // namespace
