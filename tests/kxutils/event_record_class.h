// The Java classes readEventLog fills, defined on a JNI host: KXWindowsEventLogRecord with its fields.
#pragma once

#include "jni_host.h"

constexpr const char* kEventRecordClass = "ommel/kxutils/eventlog/KXWindowsEventLogRecord";

inline void defineEventRecordClass(jnihost::Host& host) {
  host.defineClass(kEventRecordClass);
  for (const char* name : {"recordNumber", "timeGenerated", "timeWritten", "eventID"})
    host.addField(kEventRecordClass, name, "J");
  for (const char* name : {"eventType", "numStrings", "eventCategory"}) host.addField(kEventRecordClass, name, "I");
  host.addField(kEventRecordClass, "strings", "[Ljava/lang/String;");
  for (const char* name : {"source", "computerName", "message", "userName", "domainName"})
    host.addField(kEventRecordClass, name, "Ljava/lang/String;");
}
