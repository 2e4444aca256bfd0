// Event messages formatted for real from a message module the tests build (event_messages.mc),
// registered for test sources under the event log's registry key; and the event-log exports on
// Wine's log, which opens any name and holds no records.
#include <windows.h>

#include <filesystem>
#include <string>

#include "eventlog/event_message_win32.h"
#include "java_caller.h"
#include "scoped_environment.h"

namespace {

constexpr const char* kEventLogKey = "SYSTEM\\CurrentControlSet\\Services\\EventLog\\";

// A test log with its sources, removed again at the end.
class RegisteredSources {
public:
  RegisteredSources() : log_("KxTestLog-" + std::to_string(GetCurrentProcessId())) {}
  ~RegisteredSources() { RegDeleteTreeA(HKEY_LOCAL_MACHINE, (kEventLogKey + log_).c_str()); }

  void add(const std::string& source, DWORD type, const std::string& messageFile) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, (kEventLogKey + log_ + "\\" + source).c_str(), 0, nullptr, 0,
                              KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(key, "EventMessageFile", 0, type, reinterpret_cast<const BYTE*>(messageFile.c_str()),
                   static_cast<DWORD>(messageFile.size() + 1));
    RegCloseKey(key);
  }
  const std::string& log() const { return log_; }

private:
  std::string log_;
};

EventRecord recordOf(const std::string& source, uint32_t eventId, std::vector<std::string> strings) {
  EventRecord record;
  record.source = source;
  record.eventId = eventId;
  record.strings = std::move(strings);
  return record;
}

using OpenLog = jlong(JNICALL*)(JNIEnv*, jclass, jstring, jstring);
using CloseLog = jint(JNICALL*)(JNIEnv*, jclass, jlong);
using CountRecords = jlong(JNICALL*)(JNIEnv*, jclass, jlong);
using ReadLog = jobject(JNICALL*)(JNIEnv*, jclass, jlong, jstring, jint, jint, jint);

class EventLogExports : public JavaCallerTest {
protected:
  void SetUp() override {
    JavaCallerTest::SetUp();
    host.defineSystemClass("java/util/ArrayList");
    host.addMethod("java/util/ArrayList", "add", "(Ljava/lang/Object;)Z", [this](JNIEnv*, jobject, const jvalue*) {
      ++added;
      return jnihost::value(static_cast<jboolean>(JNI_TRUE));
    });
    const char* record = "ommel/kxutils/eventlog/KXWindowsEventLogRecord";
    host.defineClass(record);
    for (const char* name : {"recordNumber", "timeGenerated", "timeWritten", "eventID"})
      host.addField(record, name, "J");
    for (const char* name : {"eventType", "numStrings", "eventCategory"}) host.addField(record, name, "I");
    host.addField(record, "strings", "[Ljava/lang/String;");
    for (const char* name : {"source", "computerName", "message", "userName", "domainName"})
      host.addField(record, name, "Ljava/lang/String;");
  }
  int added = 0;
};

} // namespace

// Inserts in record order; a message naming more inserts than the record has gets empty ones instead
// of whatever lies behind the strings; the full event id (severity bits included) finds its message.
TEST(EventMessages, MessagesOfTheSourcesOwnModule) {
  RegisteredSources sources;
  const std::string module = windowsPathOf(KX_TEST_MESSAGES_DLL);
  sources.add("Plain", REG_SZ, module);
  const struct {
    uint32_t eventId;
    std::vector<std::string> strings;
    std::optional<std::string> message;
  } cases[] = {{1, {"Spooler", "HOST"}, "Service Spooler started on HOST.\r\n"},
               {1, {}, "Service %1 started on %2.\r\n"},
               {3, {"a"}, "Inserts a,  and .\r\n"},
               {0xC0000064, {"C:"}, "Disk C: failed.\r\n"},
               {2, {"x"}, std::nullopt}, // not in the module, though the system has a message 2
               {0x64, {"C:"}, std::nullopt}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.eventId);
    EXPECT_EQ(eventMessage(sources.log(), recordOf("Plain", c.eventId, c.strings)), c.message);
  }
}

// The registry value is expanded; a list of several files, a missing source, and names too long for
// the registry give no message.
TEST(EventMessages, MessageFilesByRegistryValue) {
  RegisteredSources sources;
  const std::filesystem::path module(windowsPathOf(KX_TEST_MESSAGES_DLL));
  const ScopedEnvironment folder({{"KX_TEST_MESSAGE_FOLDER", module.parent_path().string()}});
  sources.add("Expanded", REG_EXPAND_SZ, "%KX_TEST_MESSAGE_FOLDER%\\" + module.filename().string());
  sources.add("Several", REG_EXPAND_SZ, module.string() + ";" + module.string());
  sources.add("Missing file", REG_SZ, module.string() + ".missing");
  const std::vector<std::string> inserts = {"a", "b"};
  EXPECT_EQ(eventMessage(sources.log(), recordOf("Expanded", 1, inserts)), "Service a started on b.\r\n");
  EXPECT_EQ(eventMessage(sources.log(), recordOf("Several", 1, inserts)), std::nullopt);
  EXPECT_EQ(eventMessage(sources.log(), recordOf("Missing file", 1, inserts)), std::nullopt);
  EXPECT_EQ(eventMessage(sources.log(), recordOf("Unregistered", 1, inserts)), std::nullopt);
  EXPECT_EQ(eventMessage(std::string(3000, 'L'), recordOf("Expanded", 1, inserts)), std::nullopt);
  EXPECT_EQ(eventMessage(sources.log(), recordOf(std::string(5000, 'S'), 1, inserts)), std::nullopt);
}

// Wine's log opens under any name and is empty: the read gives an empty list.
TEST_F(EventLogExports, AnEmptyLogReadsAsAnEmptyList) {
  const auto open = method<OpenLog>("openEventLog", 16);
  const jlong log = open(env, nullptr, nullptr, java("Application"));
  ASSERT_NE(log, -1);
  EXPECT_GE(method<CountRecords>("getNumberOfEventLogRecords", 16)(env, nullptr, log), 0);
  const auto read = method<ReadLog>("readEventLog", 32);
  for (const jint flags : {0x5, 0x6, 0x9, 0xa}) {
    const jobject list = read(env, nullptr, log, java("Application"), flags, 1, 0);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(host.classNameOf(list), "java/util/ArrayList");
  }
  EXPECT_EQ(added, 0);
  EXPECT_NE(method<CloseLog>("closeEventLog", 16)(env, nullptr, log), 0);
  EXPECT_EQ(open(env, nullptr, nullptr, nullptr), -1);
}

TEST_F(EventLogExports, HostileArgumentsGiveFailureValues) {
  const auto read = method<ReadLog>("readEventLog", 32);
  EXPECT_NE(read(env, nullptr, 0, nullptr, 0, 0, 0), nullptr);
  EXPECT_NE(read(env, nullptr, -1, java("Application"), -1, -1, -1), nullptr);
  DWORD count = 0;
  const bool counted = GetNumberOfEventLogRecords(nullptr, &count);
  EXPECT_EQ(method<CountRecords>("getNumberOfEventLogRecords", 16)(env, nullptr, 0), counted ? jlong{count} : -1);
  method<CloseLog>("closeEventLog", 16)(env, nullptr, 0);
  EXPECT_EQ(added, 0);
}
