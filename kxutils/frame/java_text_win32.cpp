/*
 * Converts between Java strings and Windows text: ANSI text goes through UTF-16 into NewString,
 * UTF-16 text goes through UTF-8 into NewStringUTF, and a Java string's UTF-16 comes back as a
 * std::wstring.
 */
#include "frame/java_text_win32.h"

#include <cstdio>
#include <vector>

#include "jni_support.h"

jstring javaStringFromAnsi(JNIEnv* env, const char* text) {
  const int length = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  // length counts the terminator, so "ab" gives 3 and the Java string gets 2 characters; a failed
  // conversion leaves a single zero and an empty string.
  std::vector<wchar_t> wide(length > 0 ? static_cast<size_t>(length) : 1, L'\0');
  if (length > 0) MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), length);
  const jsize characters = length > 0 ? static_cast<jsize>(length - 1) : 0;
  jstring result = env->NewString(reinterpret_cast<const jchar*>(wide.data()), characters);
  if (!result) kxjni::clearException(env);
  return result;
}

jstring javaStringFromWide(JNIEnv* env, const wchar_t* text) {
  const int size = text ? WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr) : 0;
  if (size <= 0) {
    std::printf("UTF size is 0?\n");
    std::fflush(stdout);
    return nullptr;
  }
  std::vector<char> utf8(static_cast<size_t>(size));
  WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8.data(), size, nullptr, nullptr);
  return kxjni::newStringUtf(env, utf8.data());
}

std::wstring wideTextOf(JNIEnv* env, jstring text) {
  if (!text) return std::wstring();
  const jsize length = env->GetStringLength(text);
  std::wstring result(static_cast<size_t>(length), L'\0');
  // GetStringRegion copies no terminator, and std::wstring supplies one past length.
  if (length > 0) env->GetStringRegion(text, 0, length, reinterpret_cast<jchar*>(result.data()));
  return result;
}
