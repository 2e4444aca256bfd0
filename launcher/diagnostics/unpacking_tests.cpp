/*
 * Runs the two unpacking diagnostics: unpacking the local archive test.p2.l2, and downloading and
 * unpacking an archive from a URL. Both first import the test signer's public key and then create
 * a fresh diagnostic folder, and a failure at either step fails the test before anything is
 * unpacked. Each test returns kExitSuccess only when its unpacking reports success.
 */
#include "diagnostics/unpacking_tests.h"

#include <cstdio>
#include <optional>

#include "archive/lzma_unarchive.h"
#include "diagnostics/diagnostic_folder.h"
#include "files/file_open.h"
#include "signature/signature_check.h"
#include "startup/process_exit.h"
#include "stream/download_pipelines.h"
#include "stream/file_reader.h"
#include "test_signer_key.h"

namespace {

constexpr const char kTestArchiveName[] = "test.p2.l2";

// Without a key every archive would be taken unverified, so a key that does not import ends the test.
bool loadTestSignerKey() {
  loadPublicKey(kTestSignerPublicKeyHex);
  if (hasPublicKey()) return true;
  std::printf("The test signer's public key did not import; nothing can be verified\n");
  return false;
}

ArchiveOutcome unpackFile(std::FILE* file, const std::string& destination) {
  // A FileReader feeds the file into the ring buffer while the unarchiver reads from it.
  RingBuffer* input = RingBuffer_create(kFileReaderBufferCapacity);
  FileReader* reader = startFileReader(file, input);
  const ArchiveOutcome outcome = LzmaUnarchive_wait(startLzmaUnarchive(input, destination, OnRefusal::kReport));
  // Whatever follows a refused archive is not wanted; closing the buffer stops the reader.
  RingBuffer_close(input);
  // The buffer is destroyed only after the reader has stopped, because the reader writes into it
  // until then.
  FileReader_wait(reader);
  RingBuffer_destroy(input);
  return outcome;
}

} // namespace

int runExtractTest() {
  std::FILE* file = openFile(kTestArchiveName, "rb");
  // The key is loaded before the file is checked, so its failure message appears even when the
  // archive is also missing.
  const bool keyLoaded = loadTestSignerKey();
  if (!file) {
    std::printf("Could not open test.p2.l2\n");
    std::printf("Extract test FAILED\n");
    return kExitFatal;
  }
  // A folder is made only when the key imported. Without a key the test fails here, and the file
  // is closed.
  const std::optional<std::string> destination = keyLoaded ? makeDiagnosticFolder() : std::nullopt;
  if (!destination) {
    std::fclose(file);
    std::printf("Extract test FAILED\n");
    return kExitFatal;
  }
  std::printf("Extracting %s into %s\n", kTestArchiveName, destination->c_str());
  std::fflush(stdout);
  // Any outcome other than kAccepted counts as failure.
  if (unpackFile(file, *destination) != ArchiveOutcome::kAccepted) {
    std::printf("Extract test FAILED: %s was refused and nothing of it was kept\n", kTestArchiveName);
    return kExitFatal;
  }
  std::printf("Extract test worked: %s was verified and extracted into %s\n", kTestArchiveName, destination->c_str());
  return kExitSuccess;
}

int runUnarchiveDownloadTest(const std::string& url) {
  std::printf("[DEBUG] Downloading %s\n", url.c_str());
  // As in runExtractTest, no key means no folder, and the download is never started.
  const std::optional<std::string> destination = loadTestSignerKey() ? makeDiagnosticFolder() : std::nullopt;
  bool worked = false;
  if (destination) {
    std::printf("Unpacking into %s\n", destination->c_str());
    std::fflush(stdout);
    // streamDownloadAndUnarchive reports success as 1.
    worked = streamDownloadAndUnarchive(url, *destination) == 1;
  }
  std::printf(worked ? "[DEBUG] Download worked!\n" : "[DEBUG] Download FALED!\n");
  return worked ? kExitSuccess : kExitFatal;
}
