// Classic event-log records (the EVENTLOGRECORD layout) decoded from the bytes a read returned.
// The bytes come from the system but are not trusted: every offset and length is checked against
// the record that holds it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct EventRecord {
  uint32_t recordNumber = 0;
  uint32_t timeGenerated = 0; // seconds since 1970-01-01 UTC
  uint32_t timeWritten = 0;
  uint32_t eventId = 0; // with its severity, facility and code bits
  uint16_t eventType = 0;
  uint16_t eventCategory = 0;
  std::string source;
  std::string computerName;
  std::vector<std::string> strings;   // the insertion strings, in record order
  std::vector<unsigned char> userSid; // empty when the record carries none
};

// The fixed part of a record: 14 32-bit words and 4 16-bit ones, then the source name.
constexpr size_t kEventRecordFixedSize = 56;

// One record from its bytes (size is its length word); nothing when the record is malformed.
std::optional<EventRecord> decodeEventRecord(const unsigned char* bytes, size_t size);

// Calls onRecord for each record in a chunk, in order, until onRecord answers false. Answers how many
// bytes were walked; a malformed record stops the walk before it.
size_t walkEventRecords(const unsigned char* bytes, size_t size, const std::function<bool(EventRecord&&)>& onRecord);
