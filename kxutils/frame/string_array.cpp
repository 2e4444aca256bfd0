/*
 * Makes java.lang.String arrays and fills their elements from UTF-8 text, tracing each store. A
 * store answers false when the string cannot be made or when setting the element raised an
 * exception.
 */
#include "frame/string_array.h"

#include "frame/trace_log.h"
#include "jni_support.h"

jobjectArray newStringArray(JNIEnv* env, jsize count) {
  const kxjni::LocalRef<jclass> stringClass(env, env->FindClass("java/lang/String"));
  if (!stringClass) return nullptr;
  // Every element starts as null until it is set.
  return env->NewObjectArray(count, stringClass.get(), nullptr);
}

bool setStringArrayElement(JNIEnv* env, jobjectArray array, jsize index, const char* text) {
  traceLog("setStringArrayElement", "Start");
  // Callers fill whole arrays in loops: one local reference per element would pile up.
  const kxjni::LocalRef<jstring> element(env, env->NewStringUTF(text));
  bool stored = false;
  if (element) {
    env->SetObjectArrayElement(array, index, element.get());
    stored = !env->ExceptionCheck();
  }
  traceLog("setStringArrayElement", "End");
  return stored;
}
