// The download pipelines with a scripted Downloader stage: what reaches the file or the destination
// folder, and that every failure (download, file, decoder, signature) is reported and leaves nothing
// behind or blocked.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>

#include "captured_console.h"
#include "signature/signature_check.h"
#include "stream/download_pipelines.h"
#include "temp_folder.h"
#include "test_keys.h"

namespace {

namespace fs = std::filesystem;

// A Downloader that sends bytes in pieces and then reports result, as the race would; it stops
// (failed) when the consumer closes the buffer.
DownloadStage sending(const std::string& bytes, int result = 0, std::atomic<int>* calls = nullptr) {
  return [bytes, result, calls](const std::string&, RingBuffer* output) {
    if (calls) *calls += 1;
    for (size_t at = 0; at < bytes.size(); at += 4000) {
      const int32_t n = static_cast<int32_t>(std::min<size_t>(4000, bytes.size() - at));
      if (RingBuffer_write(output, bytes.data() + at, n) < 0) {
        RingBuffer_close(output);
        return -1;
      }
    }
    RingBuffer_close(output);
    return result;
  };
}

std::string pattern(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);
  return bytes;
}

TEST(DownloadToFile, SavesTheWholeBodyOrNothing) {
  const std::string body = pattern(500000);
  struct Case {
    const char* what;
    int downloadResult;
    int expected;
  };
  for (const Case& c : {Case{"download worked", 0, 1}, Case{"download failed", -1, 0}}) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    writeWholeFile(folder.path() / "version.txt", "older file");
    EXPECT_EQ(streamDownloadToFile("http://x/v", folder.launcherPath("version.txt"), sending(body, c.downloadResult)),
              c.expected);
    if (c.expected == 1) {
      EXPECT_TRUE(readWholeFile(folder.path() / "version.txt") == body);
    } else {
      EXPECT_FALSE(fs::exists(folder.path() / "version.txt"));
    }
  }
}

TEST(DownloadToFile, FileThatCannotBeOpenedOrWrittenFailsWithoutBlocking) {
  TempFolder folder;
  fs::create_directory(folder.path() / "a folder");
  std::atomic<int> calls{0};
  EXPECT_EQ(streamDownloadToFile("http://x/v", folder.launcherPath("a folder"), sending("abc", 0, &calls)), 0);
  EXPECT_EQ(calls, 0);
#if !defined(_WIN32)
  // A full disk (a link to /dev/full): the saver stops the download, which must not wait for room
  // for ever, and the link it could not fill is removed, never what it points to.
  // Only when /dev/full is the device: a link to a missing one would create a file there.
  if (!fs::is_character_file("/dev/full")) GTEST_SKIP() << "/dev/full is not the full device";
  fs::create_symlink("/dev/full", folder.path() / "full");
  EXPECT_EQ(streamDownloadToFile("http://x/v", folder.launcherPath("full"), sending(pattern(2000000))), 0);
  EXPECT_FALSE(fs::is_symlink(folder.path() / "full"));
#endif
}

class DownloadAndUnarchive : public ::testing::Test {
protected:
  void SetUp() override { loadPublicKey(testPublicKeyHex()); }
  void TearDown() override { clearPublicKey(); }

  static ArchiveText runtimeArchive() {
    ArchiveText a;
    addFolderEntry(a, "bin");
    addFileEntry(a, "bin/java.exe", pattern(300000));
    addFileEntry(a, "release", "JAVA_VERSION=\"1.8\"");
    return a;
  }
  int run(const DownloadStage& download) {
    return streamDownloadAndUnarchive("http://x/a.p2.l2", dest.launcherPath(), download);
  }

  TempFolder dest;
  CapturedConsole console;
};

TEST_F(DownloadAndUnarchive, SignedArchiveIsExtracted) {
  EXPECT_EQ(run(sending(compressXz(withSignature(runtimeArchive(), testSigningKey()), 1))), 1);
  EXPECT_EQ(readWholeFile(dest.path() / "release"), "JAVA_VERSION=\"1.8\"");
  EXPECT_EQ(fs::file_size(dest.path() / "bin" / "java.exe"), 300000u);
}

TEST_F(DownloadAndUnarchive, AnythingLessIsRefusedAndLeavesNothing) {
  const std::string signedArchive = withSignature(runtimeArchive(), testSigningKey());
  std::string tampered = signedArchive;
  tampered[tampered.find("JAVA_VERSION")] = 'X';
  const std::string compressed = compressXz(signedArchive, 1);
  struct Case {
    const char* what;
    DownloadStage download;
  };
  for (const Case& c : {Case{"unsigned", sending(compressXz(withEndRecord(runtimeArchive()), 1))},
                        Case{"tampered", sending(compressXz(tampered, 1))},
                        Case{"cut short", sending(compressed.substr(0, compressed.size() / 2))},
                        Case{"not compressed", sending(signedArchive)},
                        Case{"download failed after the whole archive", sending(compressed, -1)},
                        Case{"download failed at once", sending("", -1)}}) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(run(c.download), 0);
    EXPECT_TRUE(fs::is_empty(dest.path()));
  }
}

TEST_F(DownloadAndUnarchive, WithoutAPublicKeyNothingIsDownloaded) {
  clearPublicKey();
  std::atomic<int> calls{0};
  EXPECT_EQ(run(sending(compressXz(withEndRecord(runtimeArchive()), 1), 0, &calls)), 0);
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(fs::is_empty(dest.path()));
}

} // namespace
