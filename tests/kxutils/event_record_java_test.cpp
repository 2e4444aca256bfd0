// readEventLog's Java side: records from a log played by the test become KXWindowsEventLogRecord
// objects in a java.util.ArrayList of the JNI host.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "event_record_bytes.h"
#include "event_record_class.h"
#include "eventlog/event_record_java.h"
#include "jni_host.h"

namespace {

// What the list was given, read back from each object as it was added.
struct AddedRecord {
  jlong recordNumber, timeGenerated, timeWritten, eventId;
  jint eventType, numStrings, eventCategory;
  std::optional<std::vector<std::string>> strings;
  std::string source, computerName;
  std::optional<std::string> message, userName, domainName;
};

class EventRecordJava : public ::testing::Test {
protected:
  void SetUp() override {
    host.setFaultHandler([this](const std::string& message) { faults.push_back(message); });
    host.defineClass("java/util/ArrayList");
    host.addMethod("java/util/ArrayList", "add", "(Ljava/lang/Object;)Z", [this](JNIEnv*, jobject, const jvalue* a) {
      added.push_back(read(a[0].l));
      return jnihost::value(static_cast<jboolean>(JNI_TRUE));
    });
    defineEventRecordClass(host);
  }
  void TearDown() override {
    EXPECT_TRUE(faults.empty()) << faults.front();
    EXPECT_FALSE(host.exceptionPending()) << host.pendingExceptionClass();
  }

  std::optional<std::string> text(jobject object, const char* field) {
    const auto value = static_cast<jstring>(host.fieldValue(object, field).l);
    return value ? std::optional<std::string>(host.stringText(value)) : std::nullopt;
  }
  AddedRecord read(jobject o) {
    AddedRecord r{host.fieldValue(o, "recordNumber").j,
                  host.fieldValue(o, "timeGenerated").j,
                  host.fieldValue(o, "timeWritten").j,
                  host.fieldValue(o, "eventID").j,
                  host.fieldValue(o, "eventType").i,
                  host.fieldValue(o, "numStrings").i,
                  host.fieldValue(o, "eventCategory").i,
                  std::nullopt,
                  *text(o, "source"),
                  *text(o, "computerName"),
                  text(o, "message"),
                  text(o, "userName"),
                  text(o, "domainName")};
    if (const auto strings = static_cast<jobjectArray>(host.fieldValue(o, "strings").l)) {
      r.strings.emplace();
      for (jsize i = 0; i < host.env()->GetArrayLength(strings); ++i)
        r.strings->push_back(host.stringText(static_cast<jstring>(host.env()->GetObjectArrayElement(strings, i))));
    }
    return r;
  }

  // The list made from one chunk holding the records, read by the export's routine.
  jobject list(const std::vector<RecordSpec>& specs, int32_t maxRecords = 0,
               const std::string& logName = "Application") {
    std::vector<unsigned char> chunk;
    for (const RecordSpec& shape : specs) {
      const auto bytes = eventRecordBytes(shape);
      chunk.insert(chunk.end(), bytes.begin(), bytes.end());
    }
    bool delivered = false;
    const EventLogReader reader = [&](uint32_t, uint32_t, unsigned char* buffer, uint32_t size) {
      if (delivered || chunk.size() > size) return EventLogChunk{kErrorHandleEof, 0, 0};
      delivered = true;
      std::copy(chunk.begin(), chunk.end(), buffer);
      return EventLogChunk{0, static_cast<uint32_t>(chunk.size()), 0};
    };
    return eventRecordList(host.env(), logName, reader, kEventLogSequentialRead | kEventLogForwardsRead, 0, maxRecords,
                           texts);
  }

  jnihost::Host host;
  std::vector<std::string> faults;
  std::vector<AddedRecord> added;
  std::vector<std::string> messagesAskedFor;
  EventRecordTexts texts{[this](const std::string& logName, const EventRecord& r) -> std::optional<std::string> {
                           messagesAskedFor.push_back(logName + "/" + r.source);
                           if (r.eventId == 0) return std::nullopt;
                           return "message " + std::to_string(r.eventId);
                         },
                         [](const std::vector<unsigned char>& sid, std::string* user, std::string* domain) {
                           if (sid == localSystemSid()) *user = "SYSTEM", *domain = "NT AUTHORITY";
                         }};
};

} // namespace

// Numbers are unsigned 32-bit in a long; strings, message and account only where the record has them.
TEST_F(EventRecordJava, FieldsOfEachRecord) {
  RecordSpec full;
  full.recordNumber = 0xffffffff;
  full.timeGenerated = 0x80000000;
  full.timeWritten = 1700000000;
  full.eventId = 0xC0000064;
  full.eventType = 2;
  full.eventCategory = 0xfffe;
  full.source = "Src";
  full.computerName = "PC";
  full.strings = {"a", "b"};
  full.sid = localSystemSid();
  RecordSpec bare;
  bare.recordNumber = 2;
  RecordSpec unknownSid;
  unknownSid.eventId = 7;
  unknownSid.sid = {1, 1, 0, 0, 0, 0, 0, 5, 99, 0, 0, 0};
  ASSERT_NE(list({full, bare, unknownSid}), nullptr);
  ASSERT_EQ(added.size(), 3u);

  const AddedRecord& f = added[0];
  EXPECT_EQ(f.recordNumber, 0xffffffffLL);
  EXPECT_EQ(f.timeGenerated, 0x80000000LL);
  EXPECT_EQ(f.timeWritten, 1700000000LL);
  EXPECT_EQ(f.eventId, 0xC0000064LL);
  EXPECT_EQ(f.eventType, 2);
  EXPECT_EQ(f.numStrings, 2);
  EXPECT_EQ(f.eventCategory, 0xfffe);
  EXPECT_EQ(f.strings, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(f.source, "Src");
  EXPECT_EQ(f.computerName, "PC");
  EXPECT_EQ(f.message, "message 3221225572");
  EXPECT_EQ(f.userName, "SYSTEM");
  EXPECT_EQ(f.domainName, "NT AUTHORITY");

  const AddedRecord& b = added[1];
  EXPECT_EQ(b.numStrings, 0);
  EXPECT_EQ(b.strings, std::nullopt);
  EXPECT_EQ(b.message, std::nullopt);
  EXPECT_EQ(b.userName, std::nullopt);
  EXPECT_EQ(b.domainName, std::nullopt);

  EXPECT_EQ(added[2].userName, "");
  EXPECT_EQ(added[2].domainName, "");
  EXPECT_EQ(messagesAskedFor,
            (std::vector<std::string>{"Application/Src", "Application/Source", "Application/Source"}));
}

TEST_F(EventRecordJava, TheLimitAndManyRecordsWithoutPilingUpReferences) {
  std::vector<RecordSpec> specs(300);
  for (size_t i = 0; i < specs.size(); ++i) specs[i].strings = {"x", "y", "z"};
  host.resetPeakLocalReferenceCount();
  const size_t before = host.localReferenceCount();
  ASSERT_NE(list(specs), nullptr);
  EXPECT_EQ(added.size(), 300u);
  EXPECT_LT(host.peakLocalReferenceCount(), before + 20);
  added.clear();
  ASSERT_NE(list(specs, 1), nullptr);
  EXPECT_EQ(added.size(), 1u);
}

TEST_F(EventRecordJava, AMissingClassOrFieldGivesNull) {
  jnihost::Host bare;
  bare.setFaultHandler([this](const std::string& message) { faults.push_back(message); });
  bare.defineClass("java/util/ArrayList");
  const EventLogReader none = [](uint32_t, uint32_t, unsigned char*, uint32_t) {
    return EventLogChunk{kErrorHandleEof, 0, 0};
  };
  EXPECT_EQ(eventRecordList(bare.env(), "Application", none, 1, 0, 0, texts), nullptr);
  EXPECT_FALSE(bare.exceptionPending());
  bare.defineClass(kEventRecordClass); // without its fields
  EXPECT_EQ(eventRecordList(bare.env(), "Application", none, 1, 0, 0, texts), nullptr);
  EXPECT_FALSE(bare.exceptionPending());
}

// The heap running out part way: the records made so far, and no error left for the caller.
TEST_F(EventRecordJava, OutOfMemoryGivesTheRecordsSoFar) {
  std::vector<RecordSpec> specs(10);
  host.runOutOfMemoryAfter(12);
  const jobject records = list(specs);
  host.runOutOfMemoryAfter(SIZE_MAX);
  EXPECT_NE(records, nullptr);
  EXPECT_GT(added.size(), 0u);
  EXPECT_LT(added.size(), 10u);
}
