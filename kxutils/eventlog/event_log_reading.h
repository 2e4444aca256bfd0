// Reading an event log in chunks: the read loop of readEventLog, over a reader that stands for the
// system's read function.
#pragma once

#include <cstdint>
#include <functional>

#include "eventlog/event_record.h"

// Read flags, as the system defines them.
constexpr uint32_t kEventLogSequentialRead = 0x1;
constexpr uint32_t kEventLogSeekRead = 0x2;
constexpr uint32_t kEventLogForwardsRead = 0x4;
constexpr uint32_t kEventLogBackwardsRead = 0x8;

// Error codes of the read function that the loop tells apart.
constexpr uint32_t kErrorHandleEof = 38;
constexpr uint32_t kErrorInsufficientBuffer = 122;

// The first read buffer; chunks are never smaller.
constexpr uint32_t kFirstEventReadSize = 65536;

struct EventLogChunk {
  uint32_t error = 0; // 0 when the read succeeded
  uint32_t bytesRead = 0;
  uint32_t bytesNeeded = 0; // with kErrorInsufficientBuffer: the size of the next record
};

using EventLogReader =
    std::function<EventLogChunk(uint32_t flags, uint32_t recordOffset, unsigned char* buffer, uint32_t size)>;

// Reads records until the end of the log, a failure, or maxRecords (when greater than 0), calling
// onRecord for each. A seek read positions the log once: the chunks after the first are read
// sequentially in the same direction. Failures are traced under "readEventLog". onRecord answers
// false to stop.
void readEventRecords(const EventLogReader& read, uint32_t flags, uint32_t recordOffset, int32_t maxRecords,
                      const std::function<bool(EventRecord&&)>& onRecord);
