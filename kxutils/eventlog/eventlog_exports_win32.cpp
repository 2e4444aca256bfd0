// The event-log exports: open a log, count its records, read them into Java objects, close it. The
// log handle crosses to Java as a long.
#include <windows.h>

#include <jni.h>

#include "eventlog/event_message_win32.h"
#include "eventlog/event_record_java.h"
#include "jni_support.h"

namespace {

// The long is cast back through intptr_t, so in the 32-bit build the sign-extended value from
// openEventLog narrows to the original handle.
HANDLE logHandle(jlong handle) { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(handle)); }

// On failure, GetLastError is read at once and needed is copied; the reading loop uses it to grow
// its buffer on ERROR_INSUFFICIENT_BUFFER. On success, only bytesRead is set.
EventLogChunk readFromLog(HANDLE log, uint32_t flags, uint32_t recordOffset, unsigned char* buffer, uint32_t size) {
  EventLogChunk chunk;
  DWORD read = 0, needed = 0;
  if (ReadEventLogA(log, flags, recordOffset, buffer, size, &read, &needed)) {
    chunk.bytesRead = read;
  } else {
    chunk.error = GetLastError();
    chunk.bytesNeeded = needed;
  }
  return chunk;
}

} // namespace

extern "C" {

JNIEXPORT jlong JNICALL Java_ommel_hidden_KXNativeAPI_openEventLog(JNIEnv* env, jclass, jstring server,
                                                                   jstring source) {
  const kxjni::Utf8String serverName(env, server), logName(env, source);
  // -1 is the failure answer to Java, both for a log name that could not be converted and for a
  // failed open.
  if (!logName) return -1;
  const HANDLE log = OpenEventLogA(serverName.c_str(), logName.c_str());
  if (!log) return -1;
  // Sign-extended in the 32-bit build, as every handle that crosses as a long.
  return static_cast<jlong>(reinterpret_cast<intptr_t>(log));
}

JNIEXPORT jint JNICALL Java_ommel_hidden_KXNativeAPI_closeEventLog(JNIEnv*, jclass, jlong handle) {
  return CloseEventLog(logHandle(handle)) ? 1 : 0;
}

JNIEXPORT jlong JNICALL Java_ommel_hidden_KXNativeAPI_getNumberOfEventLogRecords(JNIEnv*, jclass, jlong handle) {
  DWORD count = 0;
  // A DWORD widened to jlong is never negative, so a count cannot be mistaken for the -1 failure.
  if (!GetNumberOfEventLogRecords(logHandle(handle), &count)) return -1;
  return static_cast<jlong>(count);
}

JNIEXPORT jobject JNICALL Java_ommel_hidden_KXNativeAPI_readEventLog(JNIEnv* env, jclass, jlong handle, jstring logName,
                                                                     jint readFlags, jint recordOffset,
                                                                     jint maxRecords) {
  const kxjni::Utf8String log(env, logName);
  const HANDLE opened = logHandle(handle);
  const EventLogReader read = [opened](uint32_t flags, uint32_t offset, unsigned char* buffer, uint32_t size) {
    return readFromLog(opened, flags, offset, buffer, size);
  };
  const EventRecordTexts texts{eventMessage, accountOfSid};
  // Flags and offset keep their bits through the unsigned casts, but maxRecords stays signed, so 0
  // or any negative value reads to the end of the log.
  return eventRecordList(env, log.orEmpty(), read, static_cast<uint32_t>(readFlags),
                         static_cast<uint32_t>(recordOffset), maxRecords, texts);
}

} // extern "C"
