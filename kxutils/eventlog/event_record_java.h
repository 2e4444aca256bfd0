// readEventLog's answer: the records of a log as a java.util.ArrayList of KXWindowsEventLogRecord.
#pragma once

#include <jni.h>

#include <functional>
#include <optional>
#include <string>

#include "eventlog/event_log_reading.h"

// What a record's fields need beyond its bytes: its formatted message, and the account of its SID.
struct EventRecordTexts {
  std::function<std::optional<std::string>(const std::string& logName, const EventRecord& record)> message;
  std::function<void(const std::vector<unsigned char>& sid, std::string* user, std::string* domain)> account;
};

// The list of records read from the log (as far as they could be read), or null when a Java class or
// member is missing. logName names the log for the message lookup.
jobject eventRecordList(JNIEnv* env, const std::string& logName, const EventLogReader& read, uint32_t flags,
                        uint32_t recordOffset, int32_t maxRecords, const EventRecordTexts& texts);
