// Event-log records decoded from constructed bytes, the chunked read loop over a log played by the
// test, and the message-file cache.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "event_record_bytes.h"
#include "eventlog/event_log_reading.h"
#include "eventlog/event_record.h"
#include "eventlog/message_file_cache.h"

namespace {

std::optional<EventRecord> decode(const std::vector<unsigned char>& bytes) {
  return decodeEventRecord(bytes.data(), bytes.size());
}

void put32(std::vector<unsigned char>& bytes, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

// A log of records numbered from 1 that answers reads as the system does: whole records that fit,
// ERROR_INSUFFICIENT_BUFFER with the size of a record that does not, ERROR_HANDLE_EOF at the end. A
// seek read positions at the record number it is given. After `readLimit` reads it fails, so that a
// loop that never ends shows as a failure instead of a hang.
class PlayedLog {
public:
  explicit PlayedLog(std::vector<std::vector<unsigned char>> records) : records_(std::move(records)) {}

  EventLogChunk read(uint32_t flags, uint32_t recordOffset, unsigned char* buffer, uint32_t size) {
    sizes.push_back(size);
    flagsSeen.push_back(flags);
    if (sizes.size() > readLimit) return {5, 0, 0};
    const bool backwards = flags & kEventLogBackwardsRead;
    if (flags & kEventLogSeekRead) next_ = static_cast<long>(recordOffset) - 1;
    EventLogChunk chunk;
    while (next_ >= 0 && next_ < static_cast<long>(records_.size())) {
      const auto& record = records_[static_cast<size_t>(next_)];
      if (record.size() > size - chunk.bytesRead) {
        if (chunk.bytesRead == 0) return {kErrorInsufficientBuffer, 0, static_cast<uint32_t>(record.size())};
        break;
      }
      std::copy(record.begin(), record.end(), buffer + chunk.bytesRead);
      chunk.bytesRead += static_cast<uint32_t>(record.size());
      next_ += backwards ? -1 : 1;
    }
    if (chunk.bytesRead == 0) chunk.error = kErrorHandleEof;
    return chunk;
  }

  std::vector<uint32_t> sizes;
  std::vector<uint32_t> flagsSeen;
  size_t readLimit = 100;

private:
  std::vector<std::vector<unsigned char>> records_;
  long next_ = 0;
};

std::vector<std::vector<unsigned char>> numberedRecords(int count, size_t dataBytes = 0) {
  std::vector<std::vector<unsigned char>> records;
  for (int i = 1; i <= count; ++i) {
    RecordSpec shape;
    shape.recordNumber = static_cast<uint32_t>(i);
    shape.dataBytes = dataBytes;
    records.push_back(eventRecordBytes(shape));
  }
  return records;
}

// The record numbers a read delivers.
std::vector<uint32_t> readNumbers(PlayedLog& log, uint32_t flags, uint32_t offset, int32_t maxRecords) {
  std::vector<uint32_t> numbers;
  readEventRecords([&log](uint32_t f, uint32_t o, unsigned char* b, uint32_t s) { return log.read(f, o, b, s); }, flags,
                   offset, maxRecords,
                   [&numbers](EventRecord&& r) {
                     numbers.push_back(r.recordNumber);
                     return true;
                   });
  return numbers;
}

constexpr uint32_t kForwards = kEventLogSequentialRead | kEventLogForwardsRead;

} // namespace

TEST(EventRecordDecoding, EveryFieldOfAWholeRecord) {
  RecordSpec shape;
  shape.recordNumber = 0xfffffffe;
  shape.timeGenerated = 0x80000001;
  shape.timeWritten = 1700000000;
  shape.eventId = 0xC0000064;
  shape.eventType = 1;
  shape.eventCategory = 0xffff;
  shape.source = "Service Control Manager";
  shape.computerName = "WORKSTATION";
  shape.strings = {"first", "", "third \xe9"};
  shape.sid = localSystemSid();
  shape.dataBytes = 7;
  const auto record = decode(eventRecordBytes(shape));
  ASSERT_TRUE(record);
  EXPECT_EQ(record->recordNumber, 0xfffffffeu);
  EXPECT_EQ(record->timeGenerated, 0x80000001u);
  EXPECT_EQ(record->timeWritten, 1700000000u);
  EXPECT_EQ(record->eventId, 0xC0000064u);
  EXPECT_EQ(record->eventType, 1);
  EXPECT_EQ(record->eventCategory, 0xffff);
  EXPECT_EQ(record->source, "Service Control Manager");
  EXPECT_EQ(record->computerName, "WORKSTATION");
  EXPECT_EQ(record->strings, shape.strings);
  EXPECT_EQ(record->userSid, localSystemSid());

  shape.strings.clear();
  shape.sid.clear();
  const auto bare = decode(eventRecordBytes(shape));
  ASSERT_TRUE(bare);
  EXPECT_TRUE(bare->strings.empty());
  EXPECT_TRUE(bare->userSid.empty());
}

// Offsets and lengths that point outside the record, and texts without their end, are refused
// instead of read past the record.
TEST(EventRecordDecoding, MalformedRecordsAreRefused) {
  RecordSpec shape;
  shape.strings = {"one", "two"};
  shape.sid = localSystemSid();
  const std::vector<unsigned char> good = eventRecordBytes(shape);
  ASSERT_TRUE(decode(good));
  struct Case {
    const char* what;
    std::function<void(std::vector<unsigned char>&)> spoil;
  };
  const std::vector<Case> cases = {
      {"length word not the record's size", [](auto& b) { put32(b, 0, static_cast<uint32_t>(b.size()) + 4); }},
      {"shorter than the fixed part", [](auto& b) { b.resize(40), put32(b, 0, 40); }},
      {"string offset past the end", [](auto& b) { put32(b, 36, static_cast<uint32_t>(b.size())); }},
      {"more strings than the record holds", [](auto& b) { b[26] = 200; }},
      {"strings without their end",
       [](auto& b) {
         for (size_t i = b[36]; i < b.size(); ++i) b[i] = 'x';
       }},
      {"SID past the end", [](auto& b) { put32(b, 40, static_cast<uint32_t>(b.size())); }},
      {"SID offset past the end", [](auto& b) { put32(b, 44, 0xfffffff0); }},
      {"source name without its end",
       [](auto& b) {
         b.resize(64);
         std::fill(b.begin() + 56, b.end(), 'S');
         put32(b, 0, 64);
       }},
  };
  for (const Case& c : cases) {
    std::vector<unsigned char> bytes = good;
    c.spoil(bytes);
    EXPECT_FALSE(decode(bytes)) << c.what;
  }
}

TEST(EventRecordDecoding, AWalkStopsBeforeAMalformedRecord) {
  const auto records = numberedRecords(3);
  std::vector<unsigned char> chunk;
  for (const auto& r : records) chunk.insert(chunk.end(), r.begin(), r.end());
  put32(chunk, records[0].size() + records[1].size(), 8); // the third claims a length too short
  std::vector<uint32_t> numbers;
  const size_t walked = walkEventRecords(chunk.data(), chunk.size(), [&](EventRecord&& r) {
    numbers.push_back(r.recordNumber);
    return true;
  });
  EXPECT_EQ(numbers, (std::vector<uint32_t>{1, 2}));
  EXPECT_EQ(walked, records[0].size() + records[1].size());
}

TEST(EventLogReading, SequentialReadsInBothDirectionsAndTheLimit) {
  PlayedLog forwards(numberedRecords(5));
  EXPECT_EQ(readNumbers(forwards, kForwards, 0, 0), (std::vector<uint32_t>{1, 2, 3, 4, 5}));
  PlayedLog limited(numberedRecords(5));
  EXPECT_EQ(readNumbers(limited, kForwards, 0, 1), (std::vector<uint32_t>{1}));
  PlayedLog empty({});
  EXPECT_EQ(readNumbers(empty, kForwards, 0, 0), std::vector<uint32_t>{});
  EXPECT_EQ(empty.sizes.size(), 1u);
}

// A seek read positions the log once; the reads after it go on sequentially, in the same direction,
// instead of starting at the same record again and again.
TEST(EventLogReading, ASeekReadWithoutALimitGoesOnSequentially) {
  const struct {
    uint32_t direction;
    std::vector<uint32_t> numbers;
  } cases[] = {{kEventLogForwardsRead, {3, 4, 5}}, {kEventLogBackwardsRead, {3, 2, 1}}};
  for (const auto& c : cases) {
    // Chunks of one record each, so that every record takes a read of its own.
    PlayedLog log(numberedRecords(5, kFirstEventReadSize - 100));
    EXPECT_EQ(readNumbers(log, kEventLogSeekRead | c.direction, 3, 0), c.numbers);
    ASSERT_GE(log.flagsSeen.size(), 2u);
    EXPECT_EQ(log.flagsSeen[0], kEventLogSeekRead | c.direction);
    EXPECT_EQ(log.flagsSeen[1], kEventLogSequentialRead | c.direction);
  }
}

// A record larger than the first buffer enlarges it once, to the size asked for; later chunks are
// read with the larger size.
TEST(EventLogReading, ARecordLargerThanTheBufferEnlargesItOnce) {
  auto records = numberedRecords(3);
  RecordSpec large;
  large.recordNumber = 4;
  large.dataBytes = 100000;
  const auto bigRecord = eventRecordBytes(large);
  records.push_back(bigRecord);
  auto more = numberedRecords(2);
  records.insert(records.end(), more.begin(), more.end());
  PlayedLog log(records);
  EXPECT_EQ(readNumbers(log, kForwards, 0, 0), (std::vector<uint32_t>{1, 2, 3, 4, 1, 2}));
  const auto size = static_cast<uint32_t>(bigRecord.size());
  EXPECT_EQ(log.sizes, (std::vector<uint32_t>{kFirstEventReadSize, kFirstEventReadSize, size, size, size}));
}

// A reader that answers nonsense (a buffer too small for a size that is not larger, success with no
// bytes, another error) ends the read with the records so far.
TEST(EventLogReading, ReadsThatCannotProgressEndTheRead) {
  const std::vector<EventLogChunk> answers = {
      {kErrorInsufficientBuffer, 0, 100}, {kErrorInsufficientBuffer, 0, 0xffffffff}, {0, 0, 0}, {5, 0, 0}};
  for (const EventLogChunk& answer : answers) {
    int reads = 0;
    int records = 0;
    readEventRecords(
        [&](uint32_t, uint32_t, unsigned char*, uint32_t) {
          ++reads;
          return answer;
        },
        kForwards, 0, 0, [&](EventRecord&&) { return ++records, true; });
    EXPECT_EQ(reads, 1) << answer.error << " " << answer.bytesNeeded;
    EXPECT_EQ(records, 0);
  }
}

// Threads asking for the same pair at once share one lookup.
TEST(MessageFileCache, EachPairIsLookedUpOnceAcrossThreads) {
  MessageFileCache cache;
  std::atomic<int> lookups{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(cache.pathFor("Application", "A", [&] { return ++lookups, std::string("a.dll"); }), "a.dll");
        EXPECT_EQ(cache.pathFor("System", "A", [&] { return ++lookups, std::string(); }), "");
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(lookups.load(), 2);
  // Names that hold "||" themselves are still different pairs.
  EXPECT_EQ(cache.pathFor("A||B", "C", [] { return std::string("first.dll"); }), "first.dll");
  EXPECT_EQ(cache.pathFor("A", "B||C", [] { return std::string("second.dll"); }), "second.dll");
}
