// Event-log records in the system's byte layout, made by tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct RecordSpec {
  uint32_t recordNumber = 1;
  uint32_t timeGenerated = 0;
  uint32_t timeWritten = 0;
  uint32_t eventId = 0;
  uint16_t eventType = 4;
  uint16_t eventCategory = 0;
  std::string source = "Source";
  std::string computerName = "HOST";
  std::vector<std::string> strings;
  std::vector<unsigned char> sid;
  size_t dataBytes = 0; // event data after the strings, to make large records
};

// Source, computer name, strings, SID, data, padding to a multiple of 4, then the length repeated.
inline std::vector<unsigned char> eventRecordBytes(const RecordSpec& shape) {
  std::vector<unsigned char> bytes(56, 0);
  auto put32 = [&bytes](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<unsigned char>(v >> (8 * i));
  };
  auto put16 = [&bytes](size_t at, uint16_t v) {
    bytes[at] = static_cast<unsigned char>(v);
    bytes[at + 1] = static_cast<unsigned char>(v >> 8);
  };
  auto append = [&bytes](const std::string& text) {
    bytes.insert(bytes.end(), text.begin(), text.end());
    bytes.push_back(0);
  };
  put32(4, 0x654c664c); // "LfLe"
  put32(8, shape.recordNumber);
  put32(12, shape.timeGenerated);
  put32(16, shape.timeWritten);
  put32(20, shape.eventId);
  put16(24, shape.eventType);
  put16(26, static_cast<uint16_t>(shape.strings.size()));
  put16(28, shape.eventCategory);
  append(shape.source);
  append(shape.computerName);
  while (bytes.size() % 4) bytes.push_back(0);
  put32(40, static_cast<uint32_t>(shape.sid.size()));
  put32(44, static_cast<uint32_t>(bytes.size()));
  bytes.insert(bytes.end(), shape.sid.begin(), shape.sid.end());
  put32(36, static_cast<uint32_t>(bytes.size()));
  for (const std::string& s : shape.strings) append(s);
  put32(48, static_cast<uint32_t>(shape.dataBytes));
  put32(52, static_cast<uint32_t>(bytes.size()));
  bytes.insert(bytes.end(), shape.dataBytes, 0xee);
  while (bytes.size() % 4) bytes.push_back(0);
  bytes.resize(bytes.size() + 4);
  put32(0, static_cast<uint32_t>(bytes.size()));
  put32(bytes.size() - 4, static_cast<uint32_t>(bytes.size()));
  return bytes;
}

// The well-known SID of the local system account, S-1-5-18.
inline std::vector<unsigned char> localSystemSid() { return {1, 1, 0, 0, 0, 0, 0, 5, 18, 0, 0, 0}; }
