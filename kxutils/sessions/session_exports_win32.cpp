// Sessions and accounts for the Java side: the terminal-services sessions, the session ids of this
// process and of the console, the user and domain of a session, SIDs, and password verification.
#include <windows.h>

#include <jni.h>
#include <sddl.h>
#include <wtsapi32.h>

#include <string>
#include <vector>

#include "frame/java_text_win32.h"
#include "frame/last_error_trace.h"
#include "frame/string_array.h"
#include "frame/trace_log.h"
#include "jni_support.h"
#include "sessions/password_check_win32.h"
#include "sessions/session_text.h"
#include "win/owned_handle_win32.h"
#include "win/proc_address_win32.h"

namespace {

using EnumerateSessionsFunction = BOOL(WINAPI*)(HANDLE, DWORD, DWORD, WTS_SESSION_INFOA**, DWORD*);
using QuerySessionFunction = BOOL(WINAPI*)(HANDLE, DWORD, WTS_INFO_CLASS, LPSTR*, DWORD*);
using FreeMemoryFunction = void(WINAPI*)(void*);
using ProcessIdToSessionIdFunction = BOOL(WINAPI*)(DWORD, DWORD*);
using ConsoleSessionIdFunction = DWORD(WINAPI*)();

// Answered by both session-id exports when kernel32 has no such function to call.
constexpr jint kNoSessionId = -999;

// The sessions as the system lists them; nothing when the list cannot be had.
std::optional<std::vector<SessionEntry>> listSessions() {
  // Wtsapi32 is loaded by each call and its three functions are looked up at run time; if the
  // library or any of the functions is missing, the answer is nothing rather than an empty list.
  const OwnedModule wtsapi(LoadLibraryA("Wtsapi32.dll"));
  const auto enumerate = procAddress<EnumerateSessionsFunction>(wtsapi.get(), "WTSEnumerateSessionsA");
  const auto freeMemory = procAddress<FreeMemoryFunction>(wtsapi.get(), "WTSFreeMemory");
  const auto query = procAddress<QuerySessionFunction>(wtsapi.get(), "WTSQuerySessionInformationA");
  if (!enumerate || !freeMemory || !query) return std::nullopt;
  WTS_SESSION_INFOA* sessions = nullptr;
  DWORD count = 0;
  // Reserved 0 and version 1 are the values WTSEnumerateSessionsA requires.
  if (!enumerate(WTS_CURRENT_SERVER_HANDLE, 0, 1, &sessions, &count)) return std::nullopt;
  std::vector<SessionEntry> entries;
  for (DWORD i = 0; i < count; ++i) {
    SessionEntry entry{sessions[i].SessionId, static_cast<int32_t>(sessions[i].State),
                       sessions[i].pWinStationName ? sessions[i].pWinStationName : "", std::nullopt};
    char* user = nullptr;
    DWORD bytes = 0;
    // The user text is copied into the entry before WTSFreeMemory releases it; a failed query only
    // leaves user unset.
    if (query(WTS_CURRENT_SERVER_HANDLE, sessions[i].SessionId, WTSUserName, &user, &bytes)) {
      entry.user = user ? user : "";
      if (user) freeMemory(user);
    }
    entries.push_back(std::move(entry));
  }
  // Freed only after the loop, once each station name has been copied out of the system's array.
  freeMemory(sessions);
  return entries;
}

// The session's user name (class 5) or domain (class 7), or "" (traced) when it cannot be had.
jstring sessionText(JNIEnv* env, jint sessionId, WTS_INFO_CLASS what) {
  wchar_t* text = nullptr;
  DWORD bytes = 0;
  // The wide query is linked directly, unlike the run-time lookups in listSessions; any failure is
  // traced and answered with an empty string, never null.
  if (!WTSQuerySessionInformationW(WTS_CURRENT_SERVER_HANDLE, static_cast<DWORD>(sessionId), what, &text, &bytes)) {
    traceLastError("WTSQuerySessionInformation");
    return env->NewStringUTF("");
  }
  // Converted before WTSFreeMemory, since text belongs to the system until it is freed.
  jstring result = javaStringFromWide(env, text);
  WTSFreeMemory(text);
  return result;
}

// The SID's string form, or "" when it cannot be converted; the system's text is freed.
std::string sidText(PSID sid) {
  char* text = nullptr;
  if (!ConvertSidToStringSidA(sid, &text)) return std::string();
  std::string result = text;
  LocalFree(text);
  return result;
}

std::string currentUserSid() {
  constexpr const char* kTag = "getCurrentUserSid";
  HANDLE rawToken = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &rawToken)) {
    traceLastError("OpenProcessToken");
    traceLog(kTag, "End 1");
    return std::string();
  }
  const OwnedKernelHandle token(rawToken);
  DWORD size = 0;
  // The first call, with no buffer, only asks for the size and is expected to fail with
  // ERROR_INSUFFICIENT_BUFFER; any other error ends with "".
  if (!GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size) && GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
    traceLastError("GetTokenInformation");
    traceLog(kTag, "End 2");
    return std::string();
  }
  // At least one byte, so the second call gets a real buffer even if size came back 0.
  std::vector<unsigned char> buffer(size ? size : 1);
  if (!GetTokenInformation(token.get(), TokenUser, buffer.data(), size, &size)) {
    traceLastError("GetTokenInformation[2]");
    traceLog(kTag, "End 3");
    return std::string();
  }
  // The SID lies inside buffer, which stays alive until the function returns, past the conversion.
  const PSID sid = reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;
  if (!IsValidSid(sid)) {
    traceLog(kTag, "SID retrieved is invalid.\n");
    traceLog(kTag, "End 4");
    return std::string();
  }
  std::string text = sidText(sid);
  if (text.empty()) {
    traceLastError("ConvertSidToStringSid");
    traceLog(kTag, "End 5");
    return text;
  }
  traceLog(kTag, "End 6");
  return text;
}

std::string sidForAccount(const char* accountName) {
  constexpr const char* kTag = "ConvertSidToStringSid";
  constexpr DWORD kDomainCharacters = 128;
  DWORD sidSize = 0;
  char domain[kDomainCharacters] = {};
  DWORD domainSize = kDomainCharacters;
  SID_NAME_USE use;
  // The sizing call must fail with ERROR_INSUFFICIENT_BUFFER and report a SID size; success, any
  // other error or a size of 0 all answer "" without a trace.
  if (LookupAccountNameA(nullptr, accountName, nullptr, &sidSize, domain, &domainSize, &use) ||
      GetLastError() != ERROR_INSUFFICIENT_BUFFER || sidSize == 0)
    return std::string();
  std::vector<unsigned char> sid(sidSize);
  // Reset because the first call may have rewritten domainSize; the domain text itself is never
  // used.
  domainSize = kDomainCharacters;
  std::fill(domain, domain + kDomainCharacters, '\0');
  if (!LookupAccountNameA(nullptr, accountName, sid.data(), &sidSize, domain, &domainSize, &use)) {
    traceLog(kTag, "Cannot query local account name details.\n");
    traceLastError("LookupAccountName");
    return std::string();
  }
  std::string text = sidText(sid.data());
  if (text.empty()) {
    traceLog(kTag, "Could not convert PSID to string representation.\n");
    traceLastError("ConvertSidToStringSid");
  }
  return text;
}

HMODULE kernel32() {
  // Cached in a function-local static, so kernel32 is loaded by the first caller only and then
  // shared by both session-id exports.
  static const HMODULE module = LoadLibraryA("kernel32.dll"); // loaded once, never released
  return module;
}

} // namespace

extern "C" {

JNIEXPORT jobjectArray JNICALL Java_ommel_hidden_KXNativeAPI_getRDPSessions(JNIEnv* env, jclass) {
  const auto sessions = listSessions();
  if (!sessions) return nullptr;
  const std::vector<std::string> elements = sessionListElements(*sessions);
  // Two slots per session whether or not a user name is known; the LocalRef deletes the array on
  // any early return, and release() hands it to Java.
  kxjni::LocalRef<jobjectArray> array(env, newStringArray(env, static_cast<jsize>(2 * sessions->size())));
  if (!array) {
    // The pending exception is cleared, so Java sees a null array instead of an exception.
    kxjni::clearException(env);
    return nullptr;
  }
  for (size_t i = 0; i < elements.size(); ++i) {
    if (!setStringArrayElement(env, array.get(), static_cast<jsize>(i), elements[i].c_str())) {
      kxjni::clearException(env); // out of memory: half a list would be a wrong answer
      return nullptr;
    }
  }
  return array.release();
}

JNIEXPORT jint JNICALL Java_ommel_hidden_KXNativeAPI_getTsMySessionId(JNIEnv*, jclass) {
  traceLog("getTsMySessionID", "Start");
  // Starts as -999 reinterpreted as a DWORD; it stays so when ProcessIdToSessionId is not found,
  // and it turns back into -999 on return.
  DWORD session = static_cast<DWORD>(kNoSessionId);
  if (const auto toSession = procAddress<ProcessIdToSessionIdFunction>(kernel32(), "ProcessIdToSessionId"))
    toSession(GetCurrentProcessId(), &session);
  traceLog("getTsMySessionID", "End");
  return static_cast<jint>(session);
}

JNIEXPORT jint JNICALL Java_ommel_hidden_KXNativeAPI_getTsConsoleSessionId(JNIEnv*, jclass) {
  traceLog("getTsConsoleSessionID", "Start");
  jint session = kNoSessionId;
  if (const auto console = procAddress<ConsoleSessionIdFunction>(kernel32(), "WTSGetActiveConsoleSessionId"))
    session = static_cast<jint>(console());
  traceLog("getTsConsoleSessionID", "End");
  return session;
}

JNIEXPORT jstring JNICALL Java_ommel_hidden_KXNativeAPI_getUsernameForSession(JNIEnv* env, jclass, jint sessionId) {
  return sessionText(env, sessionId, WTSUserName);
}

JNIEXPORT jstring JNICALL Java_ommel_hidden_KXNativeAPI_getDomainForSession(JNIEnv* env, jclass, jint sessionId) {
  return sessionText(env, sessionId, WTSDomainName);
}

JNIEXPORT jstring JNICALL Java_ommel_hidden_KXNativeAPI_getCurrentUserSid(JNIEnv* env, jclass) {
  traceLog("getCurrentUserSid", "Start");
  // currentUserSid traces which of its steps ended the call and answers "" on any failure.
  return env->NewStringUTF(currentUserSid().c_str());
}

JNIEXPORT jstring JNICALL Java_ommel_hidden_KXNativeAPI_getSidForUsername(JNIEnv* env, jclass, jstring accountName) {
  traceLog("getSidForUsername", "Start");
  std::string sid;
  {
    const kxjni::Utf8String name(env, accountName);
    // The Utf8String scope closes before the Java string is built; a null accountName leaves sid
    // empty.
    if (name) sid = sidForAccount(name.c_str());
  }
  traceLog("getSidForUsername", "End");
  return env->NewStringUTF(sid.c_str());
}

JNIEXPORT jboolean JNICALL Java_ommel_hidden_KXNativeAPI_verifyPassword(JNIEnv* env, jclass, jstring user,
                                                                        jstring password) {
  const kxjni::Utf8String userText(env, user), passwordText(env, password);
  // A null user or password fails before any logon is tried.
  if (!userText || !passwordText) return JNI_FALSE;
  return verifyPasswordWith(systemLogonFunctions(), userText.c_str(), passwordText.c_str()) ? JNI_TRUE : JNI_FALSE;
}

} // extern "C"
