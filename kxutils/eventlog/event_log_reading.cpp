#include "eventlog/event_log_reading.h"

#include <new>
#include <vector>

#include "frame/trace_log.h"

namespace {

constexpr const char* kTag = "readEventLog";

// A record is at most a few hundred KiB; a reader asking for more than this is not believed.
constexpr uint32_t kLargestRead = 64u << 20;

} // namespace

void readEventRecords(const EventLogReader& read, uint32_t flags, uint32_t recordOffset, int32_t maxRecords,
                      const std::function<bool(EventRecord&&)>& onRecord) {
  std::vector<unsigned char> buffer(kFirstEventReadSize);
  int64_t count = 0;
  bool stop = false;
  while (!stop) {
    const EventLogChunk chunk = read(flags, recordOffset, buffer.data(), static_cast<uint32_t>(buffer.size()));
    if (chunk.error == kErrorInsufficientBuffer) {
      // Growing to a size that is not larger would ask the same question for ever.
      bool grown = chunk.bytesNeeded > buffer.size() && chunk.bytesNeeded <= kLargestRead;
      if (grown) {
        try {
          buffer.resize(chunk.bytesNeeded);
        } catch (const std::bad_alloc&) {
          grown = false;
        }
      }
      if (!grown) {
        traceLog(kTag, "Failed to reallocate the memory for the record buffer (%d bytes).\n",
                 static_cast<int>(chunk.bytesNeeded));
        return;
      }
      continue;
    }
    if (chunk.error == kErrorHandleEof) return;
    if (chunk.error != 0) {
      traceLog(kTag, "ReadEventLog failed with %lu.\n", static_cast<unsigned long>(chunk.error));
      return;
    }
    const uint32_t filled = chunk.bytesRead < buffer.size() ? chunk.bytesRead : static_cast<uint32_t>(buffer.size());
    if (filled == 0) return; // a read that brings nothing would bring nothing again
    walkEventRecords(buffer.data(), filled, [&](EventRecord&& record) {
      if (!onRecord(std::move(record))) {
        stop = true;
        return false;
      }
      if (maxRecords > 0 && ++count >= maxRecords) stop = true;
      return !stop;
    });
    // A seek read would start at recordOffset again: go on from where it left the log.
    if (flags & kEventLogSeekRead) flags = (flags & ~kEventLogSeekRead) | kEventLogSequentialRead;
  }
}
