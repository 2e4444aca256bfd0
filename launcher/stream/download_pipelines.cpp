/*
 * Runs the download pipelines: a downloader thread fills a RingBuffer while a consumer drains it,
 * either a file-saver thread writing to an opened file or an LZMA unarchiver started on the same
 * buffer. Each function creates its buffer, joins every thread it started before destroying it,
 * and returns 1 only when the download returned 0 and the consumer succeeded. On failure the
 * partial file is removed, or an accepted extraction is cleared from the destination.
 */
#include "stream/download_pipelines.h"

#include <cstdio>
#include <thread>
#include <vector>

#include "archive/destination_clear.h"
#include "archive/lzma_unarchive.h"
#include "download/http_downloader.h"
#include "files/file_open.h"
#include "log/launcher_log.h"
#include "signature/signature_check.h"

namespace {

// Each read from the buffer takes at most 64 KiB, the size of the one reused piece.
constexpr int32_t kFileSaverPiece = 65536;

int runDownloader(const DownloadStage& download, const std::string& url, RingBuffer* output) {
  logMessage("[Streamer] [Downloader] Starting...\n");
  // An empty DownloadStage falls back to HttpDownloader_download.
  const int result = download ? download(url, output) : HttpDownloader_download(url, output);
  logMessage("[Streamer] [Downloader] Done (%d).\n", result);
  return result;
}

// Writes the input to the file until its end. On a failed write it closes the input, so the
// download stops instead of waiting for room that never comes. False when anything was not written.
bool runFileSaver(std::FILE* file, RingBuffer* input) {
  logMessage("[Streamer] [FileSaver] Starting...\n");
  std::vector<char> piece(kFileSaverPiece);
  bool written = true;
  for (int32_t n; (n = RingBuffer_read(input, piece.data(), kFileSaverPiece)) > 0;) {
    if (std::fwrite(piece.data(), 1, static_cast<size_t>(n), file) != static_cast<size_t>(n)) {
      logMessage("[Streamer] [FileSaver] Unable to write to the file; stopping the download.\n");
      written = false;
      RingBuffer_close(input);
      break;
    }
  }
  // fclose runs on every path, and a failed close, which can stand for a failed flush of buffered
  // data, also counts as not written.
  if (std::fclose(file) != 0) written = false;
  logMessage("[Streamer] [FileSaver] Done.\n");
  return written;
}

} // namespace

int streamDownloadToFile(const std::string& url, const std::string& path, const DownloadStage& download) {
  logMessage("[Streamer] Downloading from %s into %s\n", url.c_str(), path.c_str());
  std::FILE* file = openFile(path, "wb");
  if (!file) {
    logMessage("[Streamer] Unable to open %s for writing; nothing downloaded.\n", path.c_str());
    return 0;
  }
  RingBuffer* buffer = RingBuffer_create(kDownloadBufferCapacity);
  // Stays -1 until the downloader thread stores its result; read only after the join.
  int downloaded = -1;
  bool saved = false;
  // Both lambdas capture locals by reference, which stay valid because both threads are joined
  // before the function returns.
  std::thread downloader([&] { downloaded = runDownloader(download, url, buffer); });
  std::thread saver([&] { saved = runFileSaver(file, buffer); });
  downloader.join();
  saver.join();
  RingBuffer_destroy(buffer);
  if (downloaded == 0 && saved) return 1;
  // The file is removed whenever either side failed, so path never holds a truncated body.
  std::remove(systemPath(path).c_str());
  return 0;
}

int streamDownloadAndUnarchive(const std::string& url, const std::string& destination, const DownloadStage& download) {
  if (!hasPublicKey()) {
    logMessage("[Streamer] No public key is loaded, so no downloaded archive can be verified; not downloading "
               "%s.\n",
               url.c_str());
    return 0;
  }
  RingBuffer* body = RingBuffer_create(kDownloadBufferCapacity);
  int downloaded = -1;
  std::thread downloader([&] { downloaded = runDownloader(download, url, body); });
  // The unarchiver drains body on its own; LzmaUnarchive_wait blocks until it has an outcome,
  // while the downloader may still be running.
  LzmaUnarchive* unpacking = startLzmaUnarchive(body, destination, OnRefusal::kReport);
  const ArchiveOutcome outcome = LzmaUnarchive_wait(unpacking);
  // Whatever the download still brings after the archive's end is not wanted.
  RingBuffer_close(body);
  downloader.join();
  RingBuffer_destroy(body);
  if (downloaded == 0 && outcome == ArchiveOutcome::kAccepted) return 1;
  // An archive whose download failed is not trusted even when what arrived verified.
  if (outcome == ArchiveOutcome::kAccepted && !removeDestinationContents(destination)) {
    logMessage("[Streamer] WARNING. Could not remove everything inside %s\n", destination.c_str());
  }
  return 0;
}
