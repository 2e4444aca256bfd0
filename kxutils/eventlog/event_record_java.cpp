/*
 * Turns decoded event-log records into Java KXWindowsEventLogRecord objects gathered in an
 * ArrayList. eventRecordList first resolves both classes, the add method and all thirteen field
 * ids, and answers null if any is missing. readEventRecords then drives the reading, and
 * recordObject fills one object per record, asking texts for the message and the account. The
 * first JNI failure stops the reading, and the list built so far is returned.
 */
#include "eventlog/event_record_java.h"

#include "frame/string_array.h"
#include "jni_support.h"

namespace {

constexpr const char* kRecordClass = "ommel/kxutils/eventlog/KXWindowsEventLogRecord";
constexpr const char* kString = "Ljava/lang/String;";

struct RecordFields {
  jfieldID recordNumber, timeGenerated, timeWritten, eventId, eventType, numStrings, eventCategory, strings, source,
      computerName, message, userName, domainName;

  // A field missing from the Java class leaves a null id, and eventRecordList then answers null
  // rather than writing through it.
  bool complete() const {
    for (jfieldID id : {recordNumber, timeGenerated, timeWritten, eventId, eventType, numStrings, eventCategory,
                        strings, source, computerName, message, userName, domainName})
      if (!id) return false;
    return true;
  }
};

// The 32-bit numbers go into long fields (J), eventType and eventCategory into int fields, and the
// C++ eventId fills the Java field eventID.
RecordFields fieldsOf(JNIEnv* env, jclass cls) {
  using kxjni::fieldId;
  return {fieldId(env, cls, "recordNumber", "J"),  fieldId(env, cls, "timeGenerated", "J"),
          fieldId(env, cls, "timeWritten", "J"),   fieldId(env, cls, "eventID", "J"),
          fieldId(env, cls, "eventType", "I"),     fieldId(env, cls, "numStrings", "I"),
          fieldId(env, cls, "eventCategory", "I"), fieldId(env, cls, "strings", "[Ljava/lang/String;"),
          fieldId(env, cls, "source", kString),    fieldId(env, cls, "computerName", kString),
          fieldId(env, cls, "message", kString),   fieldId(env, cls, "userName", kString),
          fieldId(env, cls, "domainName", kString)};
}

// Sets a String field; false when the JVM could not make the string.
bool setText(JNIEnv* env, jobject object, jfieldID field, const std::string& text) {
  const kxjni::LocalRef<jstring> value(env, kxjni::newStringUtf(env, text.c_str()));
  if (!value) return false;
  env->SetObjectField(object, field, value.get());
  return true;
}

// The Java object of one record; null when the JVM ran out of room.
jobject recordObject(JNIEnv* env, jclass cls, const RecordFields& f, const std::string& logName,
                     const EventRecord& record, const EventRecordTexts& texts) {
  kxjni::LocalRef<jobject> object(env, kxjni::newObject(env, cls));
  if (!object) return nullptr;
  jobject o = object.get();
  // A uint32_t widened to jlong keeps its value: 4294967295 stays positive instead of becoming -1
  // as it would in an int.
  env->SetLongField(o, f.recordNumber, static_cast<jlong>(record.recordNumber));
  env->SetLongField(o, f.timeGenerated, static_cast<jlong>(record.timeGenerated));
  env->SetLongField(o, f.timeWritten, static_cast<jlong>(record.timeWritten));
  env->SetLongField(o, f.eventId, static_cast<jlong>(record.eventId));
  env->SetIntField(o, f.eventType, record.eventType);
  env->SetIntField(o, f.numStrings, static_cast<jint>(record.strings.size()));
  env->SetIntField(o, f.eventCategory, record.eventCategory);
  // With no strings, the strings field is left as the constructor set it, while numStrings reads
  // 0.
  if (!record.strings.empty()) {
    const kxjni::LocalRef<jobjectArray> strings(env, newStringArray(env, static_cast<jsize>(record.strings.size())));
    if (!strings) return nullptr;
    for (size_t i = 0; i < record.strings.size(); ++i)
      if (!setStringArrayElement(env, strings.get(), static_cast<jsize>(i), record.strings[i].c_str())) return nullptr;
    env->SetObjectField(o, f.strings, strings.get());
  }
  if (!setText(env, o, f.source, record.source) || !setText(env, o, f.computerName, record.computerName))
    return nullptr;
  // A missing message callback or an absent message leaves the field unset; only a message the JVM
  // cannot turn into a string fails the record.
  if (texts.message) {
    if (const auto message = texts.message(logName, record); message && !setText(env, o, f.message, *message))
      return nullptr;
  }
  // User and domain are written only for records with a SID, and they are written as empty strings
  // when there is no account callback.
  if (!record.userSid.empty()) {
    std::string user, domain;
    if (texts.account) texts.account(record.userSid, &user, &domain);
    if (!setText(env, o, f.userName, user) || !setText(env, o, f.domainName, domain)) return nullptr;
  }
  // The local reference passes to the caller, which wraps it again and frees it after adding it to
  // the list.
  return object.release();
}

} // namespace

jobject eventRecordList(JNIEnv* env, const std::string& logName, const EventLogReader& read, uint32_t flags,
                        uint32_t recordOffset, int32_t maxRecords, const EventRecordTexts& texts) {
  const kxjni::LocalRef<jclass> listClass(env, kxjni::findClass(env, "java/util/ArrayList"));
  const kxjni::LocalRef<jclass> recordClass(env, kxjni::findClass(env, kRecordClass));
  if (!listClass || !recordClass) return nullptr;
  const jmethodID add = kxjni::methodId(env, listClass.get(), "add", "(Ljava/lang/Object;)Z");
  const RecordFields fields = fieldsOf(env, recordClass.get());
  if (!add || !fields.complete()) return nullptr;
  kxjni::LocalRef<jobject> list(env, kxjni::newObject(env, listClass.get()));
  if (!list) return nullptr;

  readEventRecords(read, flags, recordOffset, maxRecords, [&](EventRecord&& record) {
    const kxjni::LocalRef<jobject> object(env, recordObject(env, recordClass.get(), fields, logName, record, texts));
    // Out of memory: the records so far are the answer, without the JVM's error.
    if (!object || kxjni::clearException(env)) {
      // This second call clears the exception when recordObject gave null and the short circuit
      // skipped the first call.
      kxjni::clearException(env);
      return false;
    }
    env->CallBooleanMethod(list.get(), add, object.get());
    // A pending exception after add, as clearException reports it, stops the reading and keeps the
    // records already added.
    return !kxjni::clearException(env);
  });
  // readEventRecords only traces read failures, so the list is returned even when nothing could be
  // read.
  return list.release();
}
