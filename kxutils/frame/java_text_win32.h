// Java strings from system text in the two conversions some exports use instead of handing the
// ANSI bytes over unchanged.
#pragma once

#include <windows.h>

#include <jni.h>

#include <string>

// ANSI code page text as UTF-16, made with NewString; null when the JVM cannot make it.
jstring javaStringFromAnsi(JNIEnv* env, const char* text);

// UTF-16 text converted to UTF-8 and made with NewStringUTF. Prints "UTF size is 0?" and gives null
// when the text cannot be converted.
jstring javaStringFromWide(JNIEnv* env, const wchar_t* text);

// A Java string's UTF-16 characters with a terminator (the JVM hands them out without one); empty
// for a null string.
std::wstring wideTextOf(JNIEnv* env, jstring text);
