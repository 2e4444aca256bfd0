// xz streams cut into independent blocks, as our tools write archives, go through the threaded
// decoder: they extract to the same tree as one-block and legacy streams of the same archive, and
// every way of breaking or tampering with them is refused just the same.
#include <gtest/gtest.h>

#include <lzma.h>

#include <filesystem>
#include <map>
#include <string>

#include "archive/archive_reader.h"
#include "archive/lzma_unarchive.h"
#include "captured_console.h"
#include "signature/signature_check.h"
#include "temp_folder.h"
#include "test_keys.h"

namespace fs = std::filesystem;

namespace {

constexpr uint64_t kSmallBlock = 64 * 1024;

// Varied bytes that still compress, so that blocks differ and a cut lands inside real data.
std::string text(size_t size, uint32_t seed) {
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>('a' + ((seed = seed * 1103515245u + 12345u) >> 28));
  return bytes;
}

// The number of blocks an xz stream's index lists (0 when it cannot be read).
uint64_t blockCount(const std::string& xz) {
  lzma_stream_flags footer;
  const auto* bytes = reinterpret_cast<const uint8_t*>(xz.data());
  if (xz.size() < 2 * LZMA_STREAM_HEADER_SIZE ||
      lzma_stream_footer_decode(&footer, bytes + xz.size() - LZMA_STREAM_HEADER_SIZE) != LZMA_OK) {
    return 0;
  }
  lzma_index* index = nullptr;
  uint64_t memlimit = UINT64_MAX;
  size_t position = xz.size() - LZMA_STREAM_HEADER_SIZE - footer.backward_size;
  if (lzma_index_buffer_decode(&index, &memlimit, nullptr, bytes, &position, xz.size() - LZMA_STREAM_HEADER_SIZE) !=
      LZMA_OK) {
    return 0;
  }
  const uint64_t blocks = lzma_index_block_count(index);
  lzma_index_end(index, nullptr);
  return blocks;
}

std::map<std::string, std::string> treeOf(const fs::path& root) {
  std::map<std::string, std::string> tree;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    tree[fs::relative(entry.path(), root).generic_string()] =
        entry.is_directory() ? "<folder>" : readWholeFile(entry.path());
  }
  return tree;
}

class XzBlocks : public ::testing::Test {
protected:
  void SetUp() override { loadPublicKey(testPublicKeyHex()); }
  void TearDown() override { clearPublicKey(); }

  ArchiveOutcome extract(const std::string& compressed) {
    fs::remove_all(dest.path());
    fs::create_directories(dest.path());
    RingBuffer* b = RingBuffer_create(static_cast<int32_t>(compressed.size()) + 16);
    RingBuffer_write(b, compressed.data(), static_cast<int32_t>(compressed.size()));
    RingBuffer_close(b);
    const ArchiveOutcome outcome = LzmaUnarchive_wait(startLzmaUnarchive(b, dest.launcherPath(), OnRefusal::kReport));
    RingBuffer_destroy(b);
    return outcome;
  }

  // Several blocks' worth of files, one of them spanning block boundaries.
  static ArchiveText files() {
    ArchiveText a;
    addFolderEntry(a, "lib");
    addFileEntry(a, "lib/modules", text(5 * kSmallBlock + 123, 7));
    addFileEntry(a, "lib/small.txt", "small");
    addFileEntry(a, "bin/java", text(2 * kSmallBlock, 9));
    addFileEntry(a, "release", "JAVA_VERSION=17");
    return a;
  }

  TempFolder dest;
  CapturedConsole console;
};

TEST_F(XzBlocks, BlocksOneBlockAndLegacyStreamsExtractTheSameTree) {
  const std::string archive = withSignature(files(), testSigningKey());
  const std::string blocks = compressXzInBlocks(archive, kSmallBlock, 1);
  ASSERT_GT(blockCount(blocks), 5u);
  ASSERT_EQ(blockCount(compressXz(archive, 1)), 1u);

  ASSERT_EQ(extract(compressXz(archive, 1)), ArchiveOutcome::kAccepted);
  const auto expected = treeOf(dest.path());
  EXPECT_EQ(expected.at("lib/modules"), text(5 * kSmallBlock + 123, 7));
  for (const std::string& compressed : {blocks, compressLegacyLzma(archive, 1)}) {
    EXPECT_EQ(extract(compressed), ArchiveOutcome::kAccepted);
    EXPECT_TRUE(treeOf(dest.path()) == expected);
  }
  const std::string log = console.text();
  size_t verified = 0;
  for (size_t at = log.find("Archive signature verified"); at != std::string::npos;
       at = log.find("Archive signature verified", at + 1)) {
    ++verified;
  }
  EXPECT_EQ(verified, 3u);
}

// Whatever is refused in one block is refused in many: the signature rules and the stream's own
// damage, including cuts between whole blocks that the threaded decoder has already decoded.
TEST_F(XzBlocks, DamageAndTamperingAreRefusedInEveryForm) {
  ArchiveText a = files();
  const std::string good = withSignature(a, testSigningKey());
  std::string changed = good;
  changed[changed.find("small")] ^= 1;
  const std::string blocks = compressXzInBlocks(good, kSmallBlock, 1);
  // Where the blocks end and the index begins.
  lzma_stream_flags footer;
  ASSERT_EQ(lzma_stream_footer_decode(&footer, reinterpret_cast<const uint8_t*>(blocks.data()) + blocks.size() -
                                                   LZMA_STREAM_HEADER_SIZE),
            LZMA_OK);
  const size_t indexStart = blocks.size() - LZMA_STREAM_HEADER_SIZE - footer.backward_size;

  struct Case {
    const char* what;
    std::string compressed;
  };
  std::vector<Case> cases = {
      {"a content byte changed after signing", compressXzInBlocks(changed, kSmallBlock, 1)},
      {"no signature block", compressXzInBlocks(withEndRecord(a), kSmallBlock, 1)},
      {"a signature over FIPS 202 SHA3",
       compressXzInBlocks(withSignature(a, testSigningKey(), SecondHalf::kFips202Sha3_256), kSmallBlock, 1)},
      {"every block but without the index and footer", blocks.substr(0, indexStart)},
      {"cut in the middle", blocks.substr(0, blocks.size() / 2)},
      {"without its last byte", blocks.substr(0, blocks.size() - 1)},
  };
  for (size_t at = 12; at < indexStart; at += indexStart / 13) {
    std::string flipped = blocks;
    flipped[at] ^= 0x20;
    cases.push_back({"a flipped byte", flipped});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(extract(c.compressed), ArchiveOutcome::kRefused);
    EXPECT_TRUE(fs::is_empty(dest.path()));
  }
  EXPECT_EQ(extract(blocks), ArchiveOutcome::kAccepted);
}

} // namespace
