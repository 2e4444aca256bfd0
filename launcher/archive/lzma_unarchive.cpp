/*
 * Decodes a compressed archive stream and extracts it on two threads. The UnLZMAer decodes input
 * into the middle ring buffer, and the UnArchiver reads the archive from that buffer. Both threads
 * and LzmaUnarchive_wait share the heap record. Before the reader accepts, its stream-end check
 * closes the middle buffer and joins the UnLZMAer, so the decoder's result is final when it is
 * judged. The record and the middle buffer live until LzmaUnarchive_wait frees them.
 */
#include "archive/lzma_unarchive.h"

#include <cstdint>
#include <thread>

#include "archive/unlzma_stage.h"
#include "log/launcher_log.h"
#include "startup/process_exit.h"

struct LzmaUnarchive {
  RingBuffer* input = nullptr;
  RingBuffer* middle = nullptr;
  std::string destination;
  OnRefusal onRefusal = OnRefusal::kEndProcess;
  ArchiveScope scope;
  int decoderResult = 0;
  ArchiveOutcome outcome = ArchiveOutcome::kAccepted;
  std::thread unlzmaer;
  std::thread unarchiver;
};

namespace {

// After the archive's own end: the decoded stream must end there too, and the decoder must have met
// the compressed stream's end mark.
bool streamEndedSoundly(LzmaUnarchive* p) {
  // Any byte still readable after the archive's end record counts as trailing data.
  uint8_t extra = 0;
  const bool trailing = RingBuffer_read(p->middle, &extra, 1) > 0;
  if (trailing) logMessage("[Unarchiver] Bytes follow the end of the archive in its compressed stream\n");
  // Closing the middle buffer makes the decoder's next write fail, so it stops instead of
  // blocking, and the join below can return.
  RingBuffer_close(p->middle);
  p->unlzmaer.join();
  return !trailing && p->decoderResult == 0;
}

} // namespace

LzmaUnarchive* startLzmaUnarchiveInScope(RingBuffer* input, const std::string& destination, OnRefusal onRefusal,
                                         const ArchiveScope& scope) {
  LzmaUnarchive* p = new LzmaUnarchive;
  p->input = input;
  p->middle = RingBuffer_create(kLzmaUnarchiveMiddleCapacity);
  p->destination = destination;
  p->onRefusal = onRefusal;
  p->scope = scope;
  p->unlzmaer = std::thread([p] {
    logMessage("[Streamer] [UnLZMAer] Starting...\n");
    p->decoderResult = unlzmaStage(p->input, p->middle);
    logMessage("[Streamer] [UnLZMAer] Done (%d).\n", p->decoderResult);
  });
  p->unarchiver = std::thread([p] {
    logMessage("[Streamer] [UnArchiver] Starting...\n");
    // The stream-end check runs on this thread, inside the reader, before the signature is
    // checked.
    p->outcome = readArchiveInScope(p->middle, p->destination, p->scope, [p] { return streamEndedSoundly(p); });
    // Whatever the decoder still produces after a refusal is not wanted.
    RingBuffer_close(p->middle);
    logMessage("[Streamer] [UnArchiver] Done.\n");
    if (p->outcome == ArchiveOutcome::kRefused && p->onRefusal == OnRefusal::kEndProcess) endProcess(kExitFatal);
  });
  return p;
}

LzmaUnarchive* startLzmaUnarchive(RingBuffer* input, const std::string& destination, OnRefusal onRefusal) {
  return startLzmaUnarchiveInScope(input, destination, onRefusal, ArchiveScope{});
}

ArchiveOutcome LzmaUnarchive_wait(LzmaUnarchive* p) {
  p->unarchiver.join();
  // The UnLZMAer may already have been joined by streamEndedSoundly, and joining it twice is not
  // allowed.
  if (p->unlzmaer.joinable()) p->unlzmaer.join();
  const ArchiveOutcome outcome = p->outcome;
  RingBuffer_destroy(p->middle);
  delete p;
  return outcome;
}
