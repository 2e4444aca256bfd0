#include "stream/file_reader.h"

#include <mutex>
#include <thread>
#include <vector>

#include "log/launcher_log.h"

struct FileReader {
  std::FILE* file = nullptr;
  RingBuffer* output = nullptr;
  std::thread thread;
};

namespace {

void pumpFile(FileReader* reader, bool freeWhenDone) {
  logMessage("[Streamer] [FileReader] Starting...\n");
  std::vector<char> chunk(kFileReaderChunk);
  while (!RingBuffer_isClosed(reader->output)) {
    const size_t got = std::fread(chunk.data(), 1, chunk.size(), reader->file);
    if (got == 0) break;
    if (RingBuffer_write(reader->output, chunk.data(), static_cast<int32_t>(got)) < 0) break;
    if (std::feof(reader->file)) break;
  }
  std::fclose(reader->file);
  reader->file = nullptr;
  // Nothing more will come: let the consumer's reads end instead of waiting.
  RingBuffer_close(reader->output);
  logMessage("[Streamer] [FileReader] Done.\n");
  if (freeWhenDone) delete reader;
}

} // namespace

FileReader* startFileReader(std::FILE* file, RingBuffer* output) {
  FileReader* reader = new FileReader;
  reader->file = file;
  reader->output = output;
  reader->thread = std::thread(pumpFile, reader, false);
  return reader;
}

RingBuffer* streamFile(std::FILE* file) {
  RingBuffer* output = RingBuffer_create(kFileReaderBufferCapacity);
#if defined(_WIN32)
  // Nobody waits for this reader, yet on Windows its thread is not detached: there a detached reader
  // ending while the next one started now and then left the next one never running, and the start-up
  // waiting for its bytes for ever (seen under Wine, about once in fifty starts). The records stay,
  // like every launcher buffer, for the life of the process.
  static std::mutex keptLock;
  static auto* kept = new std::vector<FileReader*>();
  std::lock_guard<std::mutex> hold(keptLock);
  kept->push_back(startFileReader(file, output));
#else
  // Elsewhere the thread runs detached and frees its record when it ends, so thread and leak
  // checkers see nothing left behind at exit.
  FileReader* reader = new FileReader;
  reader->file = file;
  reader->output = output;
  std::thread(pumpFile, reader, true).detach();
#endif
  return output;
}

void FileReader_wait(FileReader* reader) {
  if (reader->thread.joinable()) reader->thread.join();
  delete reader;
}
