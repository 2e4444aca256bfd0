/*
 * Decodes little-endian EVENTLOGRECORD bytes field by field and walks a chunk of them laid back to
 * back. Each record's own length word bounds every read: texts are found with memchr inside that
 * length, and the SID range is checked before it is copied. walkEventRecords moves only past
 * records that decoded, so its answer is the offset of the first record it did not take.
 */
#include "eventlog/event_record.h"

#include <cstring>

namespace {

// Built byte by byte, so neither alignment nor the host's byte order matters.
uint32_t word32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
uint16_t word16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// The NUL-terminated text at offset inside the record; nothing when it has no terminator there.
std::optional<std::string> textAt(const unsigned char* record, size_t size, size_t offset, size_t* next) {
  if (offset >= size) return std::nullopt;
  const void* end = std::memchr(record + offset, 0, size - offset);
  if (!end) return std::nullopt;
  const size_t length = static_cast<size_t>(static_cast<const unsigned char*>(end) - (record + offset));
  *next = offset + length + 1;
  return std::string(reinterpret_cast<const char*>(record + offset), length);
}

} // namespace

std::optional<EventRecord> decodeEventRecord(const unsigned char* bytes, size_t size) {
  // The walk passes each record's length word as size, so rejecting anything below the fixed part
  // means every step moves at least 56 bytes and a zero length word cannot stall the walk.
  if (size < kEventRecordFixedSize || word32(bytes) != size) return std::nullopt;
  EventRecord record;
  record.recordNumber = word32(bytes + 8);
  record.timeGenerated = word32(bytes + 12);
  record.timeWritten = word32(bytes + 16);
  record.eventId = word32(bytes + 20);
  record.eventType = word16(bytes + 24);
  const uint16_t stringCount = word16(bytes + 26);
  record.eventCategory = word16(bytes + 28);
  const uint32_t stringOffset = word32(bytes + 36);
  const uint32_t sidLength = word32(bytes + 40);
  const uint32_t sidOffset = word32(bytes + 44);

  // The source name starts right after the fixed part, and the computer name starts one past the
  // source's terminator.
  size_t next = kEventRecordFixedSize;
  auto source = textAt(bytes, size, next, &next);
  auto computer = source ? textAt(bytes, size, next, &next) : std::nullopt;
  if (!source || !computer) return std::nullopt;
  record.source = std::move(*source);
  record.computerName = std::move(*computer);

  next = stringOffset;
  for (uint16_t i = 0; i < stringCount; ++i) {
    auto text = textAt(bytes, size, next, &next);
    if (!text) return std::nullopt;
    record.strings.push_back(std::move(*text));
  }
  if (sidLength != 0) {
    // Checked by subtraction so the end is never summed: with size 96, an offset of 80 and a
    // length of 20 fail because 20 > 16.
    if (sidOffset > size || sidLength > size - sidOffset) return std::nullopt;
    record.userSid.assign(bytes + sidOffset, bytes + sidOffset + sidLength);
  }
  return record;
}

size_t walkEventRecords(const unsigned char* bytes, size_t size, const std::function<bool(EventRecord&&)>& onRecord) {
  size_t offset = 0;
  while (size - offset >= 4) {
    const uint32_t length = word32(bytes + offset);
    // A length word that runs past the chunk ends the walk and leaves that partial record
    // uncounted.
    if (length > size - offset) break;
    auto record = decodeEventRecord(bytes + offset, length);
    if (!record) break;
    offset += length;
    if (!onRecord(std::move(*record))) break;
  }
  return offset;
}
