// Java String arrays filled element by element.
#pragma once

#include <jni.h>

// An array of `count` elements, all null; null when "java/lang/String" cannot be found.
jobjectArray newStringArray(JNIEnv* env, jsize count);

// Stores a Java string made from text (bytes taken as modified UTF-8) at index; traced "Start" and
// "End" under "setStringArrayElement". False when the JVM could not make or store the string: its
// exception (out of memory) is then pending, so the caller stops filling and makes no further JNI
// calls but those allowed with an exception pending.
bool setStringArrayElement(JNIEnv* env, jobjectArray array, jsize index, const char* text);
