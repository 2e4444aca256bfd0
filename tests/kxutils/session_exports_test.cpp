// Sessions and accounts through the built library against what the system itself reports, and the
// password check through a stand-in for the logon function (Wine's LogonUserExA aborts the process,
// so the real one is never called here).
#include <windows.h>

#include <sddl.h>
#include <wtsapi32.h>

#include <string>
#include <vector>

#include "java_caller.h"
#include "sessions/password_check_win32.h"
#include "trace_capture.h"

namespace {

using NoArgumentsObject = jobject(JNICALL*)(JNIEnv*, jclass);
using NoArgumentsInt = jint(JNICALL*)(JNIEnv*, jclass);
using NoArgumentsString = jstring(JNICALL*)(JNIEnv*, jclass);
using IntToString = jstring(JNICALL*)(JNIEnv*, jclass, jint);
using StringToString = jstring(JNICALL*)(JNIEnv*, jclass, jstring);
using VerifyPassword = jboolean(JNICALL*)(JNIEnv*, jclass, jstring, jstring);

class SessionExports : public JavaCallerTest {};

std::string sidTextOf(PSID sid) {
  char* text = nullptr;
  if (!ConvertSidToStringSidA(sid, &text)) return "";
  std::string result = text;
  LocalFree(text);
  return result;
}

std::string tokenUserSid() {
  HANDLE token = nullptr;
  OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token);
  unsigned char buffer[512] = {};
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &size);
  CloseHandle(token);
  return sidTextOf(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid);
}

std::string utf8(const wchar_t* text) {
  char out[512] = {};
  WideCharToMultiByte(CP_UTF8, 0, text, -1, out, sizeof out, nullptr, nullptr);
  return out;
}

std::string sessionTextOf(DWORD session, WTS_INFO_CLASS what) {
  wchar_t* text = nullptr;
  DWORD bytes = 0;
  if (!WTSQuerySessionInformationW(WTS_CURRENT_SERVER_HANDLE, session, what, &text, &bytes)) return "<failed>";
  std::string result = utf8(text);
  WTSFreeMemory(text);
  return result;
}

// What the stand-in logon was given and what was released afterwards.
struct LogonRecord {
  int calls = 0;
  std::string user;
  bool domainGiven = false;
  std::string domain;
  std::string password;
  DWORD logonType = 0, provider = 0;
  bool askedForEverything = false;
  std::vector<std::string> released;
  BOOL answer = TRUE;
  bool handOut = true; // hand out a token, SID and profile, on failure too
};
LogonRecord* record = nullptr;

// Stand-ins with the system functions' calling convention; the handed-out items are markers that
// only the matching release accepts.
HANDLE const kToken = reinterpret_cast<HANDLE>(0x7070);
PSID const kLogonSid = reinterpret_cast<PSID>(0x5150);
void* const kProfile = reinterpret_cast<void*>(0x9090);

BOOL WINAPI fakeLogon(LPCSTR user, LPCSTR domain, LPCSTR password, DWORD type, DWORD provider, HANDLE* token, PSID* sid,
                      void** profile, DWORD* profileLength, QUOTA_LIMITS* quota) {
  ++record->calls;
  record->user = user;
  record->domainGiven = domain != nullptr;
  record->domain = domain ? domain : "";
  record->password = password;
  record->logonType = type;
  record->provider = provider;
  record->askedForEverything = token && sid && profile && profileLength && quota;
  if (record->handOut) *token = kToken, *sid = kLogonSid, *profile = kProfile, *profileLength = 16;
  return record->answer;
}
BOOL WINAPI fakeClose(HANDLE token) {
  record->released.push_back(token == kToken ? "token" : "other handle");
  return TRUE;
}
HLOCAL WINAPI fakeLocalFree(HLOCAL sid) {
  record->released.push_back(sid == kLogonSid ? "sid" : "other memory");
  return nullptr;
}
LONG NTAPI fakeFreeProfile(void* profile) {
  record->released.push_back(profile == kProfile ? "profile" : "other buffer");
  return 0;
}
const LogonFunctions kStandIns = {fakeLogon, fakeClose, fakeLocalFree, fakeFreeProfile};

} // namespace

// Wine lists no sessions: the list has what the system's own enumeration has.
TEST_F(SessionExports, SessionListHasTwoSlotsPerSessionTheSystemLists) {
  WTS_SESSION_INFOA* sessions = nullptr;
  DWORD count = 0;
  ASSERT_TRUE(WTSEnumerateSessionsA(WTS_CURRENT_SERVER_HANDLE, 0, 1, &sessions, &count));
  WTSFreeMemory(sessions);
  const auto list = static_cast<jobjectArray>(method<NoArgumentsObject>("getRDPSessions", 8)(env, nullptr));
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(env->GetArrayLength(list), static_cast<jsize>(2 * count));
}

TEST_F(SessionExports, SessionIdsUserAndDomain) {
  DWORD own = 0;
  ASSERT_TRUE(ProcessIdToSessionId(GetCurrentProcessId(), &own));
  EXPECT_EQ(method<NoArgumentsInt>("getTsMySessionId", 8)(env, nullptr), static_cast<jint>(own));
  EXPECT_EQ(method<NoArgumentsInt>("getTsConsoleSessionId", 8)(env, nullptr),
            static_cast<jint>(WTSGetActiveConsoleSessionId()));

  const auto user = method<IntToString>("getUsernameForSession", 12);
  const auto domain = method<IntToString>("getDomainForSession", 12);
  EXPECT_EQ(host.stringText(user(env, nullptr, static_cast<jint>(own))), sessionTextOf(own, WTSUserName));
  EXPECT_EQ(host.stringText(domain(env, nullptr, static_cast<jint>(own))), sessionTextOf(own, WTSDomainName));
  for (const jint hostile : {-1, 0x7fffffff}) {
    const std::string expectedUser = sessionTextOf(static_cast<DWORD>(hostile), WTSUserName);
    EXPECT_EQ(host.stringText(user(env, nullptr, hostile)), expectedUser == "<failed>" ? "" : expectedUser);
  }
}

TEST_F(SessionExports, SidsOfThisProcessAndOfNamedAccounts) {
  const std::string own = host.stringText(method<NoArgumentsString>("getCurrentUserSid", 8)(env, nullptr));
  EXPECT_EQ(own.rfind("S-1-", 0), 0u) << own;
  EXPECT_EQ(own, tokenUserSid());

  const auto forName = method<StringToString>("getSidForUsername", 12);
  char name[256] = {};
  DWORD size = sizeof name;
  ASSERT_TRUE(GetUserNameA(name, &size));
  unsigned char sid[SECURITY_MAX_SID_SIZE] = {};
  DWORD sidSize = sizeof sid;
  char domain[256] = {};
  DWORD domainSize = sizeof domain;
  SID_NAME_USE use;
  ASSERT_TRUE(LookupAccountNameA(nullptr, name, sid, &sidSize, domain, &domainSize, &use));
  EXPECT_EQ(host.stringText(forName(env, nullptr, java(name))), sidTextOf(sid));
  EXPECT_EQ(host.stringText(forName(env, nullptr, java("no-such-account-kx"))), "");
  EXPECT_EQ(host.stringText(forName(env, nullptr, nullptr)), "");
}

// Busy blocks of the process heap, where LocalAlloc takes the SID texts the system hands out.
size_t busyProcessHeapBlocks() {
  const HANDLE heap = GetProcessHeap();
  HeapLock(heap);
  PROCESS_HEAP_ENTRY entry = {};
  size_t busy = 0;
  while (HeapWalk(heap, &entry))
    if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) ++busy;
  HeapUnlock(heap);
  return busy;
}

// The SID texts the system converts for the library are freed: many lookups leave the heap as they
// found it.
TEST_F(SessionExports, SidTextsAreFreed) {
  const auto current = method<NoArgumentsString>("getCurrentUserSid", 8);
  const auto forName = method<StringToString>("getSidForUsername", 12);
  char name[256] = {};
  DWORD size = sizeof name;
  ASSERT_TRUE(GetUserNameA(name, &size));
  const jstring account = java(name);
  const auto lookUp = [&] {
    for (const jstring sid : {current(env, nullptr), forName(env, nullptr, account)}) {
      EXPECT_EQ(host.stringText(sid).rfind("S-1-", 0), 0u);
      env->DeleteLocalRef(sid);
    }
  };
  lookUp(); // the first lookups load what the system keeps
  constexpr size_t kLookups = 500;
  const size_t before = busyProcessHeapBlocks();
  for (size_t i = 0; i < kLookups; ++i) lookUp();
  const size_t after = busyProcessHeapBlocks();
  EXPECT_LT(after, before + kLookups / 10) << before << " busy blocks before, " << after << " after";
}

// Without both texts there is nothing to log on with: false before any logon is tried.
TEST_F(SessionExports, VerifyPasswordWithoutUserOrPasswordIsFalse) {
  const auto verify = method<VerifyPassword>("verifyPassword", 16);
  EXPECT_FALSE(verify(env, nullptr, nullptr, java("secret")));
  EXPECT_FALSE(verify(env, nullptr, java("operator"), nullptr));
  EXPECT_FALSE(verify(env, nullptr, nullptr, nullptr));
}

// Each user form reaches the logon as user and domain, as a network logon with the default provider
// that asks for everything; what it hands out is released whether it succeeded or not.
TEST(PasswordCheck, UserFormsReachTheLogonAndEverythingIsReleased) {
  const struct {
    const char* userText;
    const char* user;
    const char* domain; // null: none passed
  } cases[] = {{"operator@corp.example", "operator@corp.example", nullptr},
               {"CORP\\operator", "operator", "CORP"},
               {"operator", "operator", "."}};
  for (const auto& c : cases) {
    for (const BOOL answer : {TRUE, FALSE}) {
      SCOPED_TRACE(std::string(c.userText) + (answer ? " accepted" : " refused"));
      LogonRecord made;
      made.answer = answer;
      record = &made;
      EXPECT_EQ(verifyPasswordWith(kStandIns, c.userText, "pa55 word"), answer == TRUE);
      EXPECT_EQ(made.calls, 1);
      EXPECT_EQ(made.user, c.user);
      EXPECT_EQ(made.domainGiven, c.domain != nullptr);
      if (c.domain) EXPECT_EQ(made.domain, c.domain);
      EXPECT_EQ(made.password, "pa55 word");
      EXPECT_EQ(made.logonType, static_cast<DWORD>(LOGON32_LOGON_NETWORK));
      EXPECT_EQ(made.provider, static_cast<DWORD>(LOGON32_PROVIDER_DEFAULT));
      EXPECT_TRUE(made.askedForEverything);
      EXPECT_EQ(made.released, (std::vector<std::string>{"token", "sid", "profile"}));
    }
  }
  LogonRecord nothing;
  nothing.answer = FALSE;
  nothing.handOut = false;
  record = &nothing;
  EXPECT_FALSE(verifyPasswordWith(kStandIns, "operator", "x"));
  EXPECT_TRUE(nothing.released.empty());
}

// Neither the check nor the export around it writes the password to the trace.
TEST(PasswordCheck, ThePasswordReachesNoTrace) {
  const TraceCapture trace;
  LogonRecord made;
  record = &made;
  verifyPasswordWith(kStandIns, "CORP\\operator", "Tr4ce-Me-Not");
  const KxUtilsLibrary library{windowsPathOf(KX_KXUTILS_DLL)};
  jnihost::Host host;
  const auto verify = library.method<VerifyPassword>("verifyPassword", 16);
  const auto sidFor = library.method<StringToString>("getSidForUsername", 12);
  sidFor(host.env(), nullptr, host.newString("no-such-account-kx")); // something traces
  verify(host.env(), nullptr, nullptr, host.newString("Tr4ce-Me-Not"));
  EXPECT_NE(trace.text().find("(getSidForUsername) Start"), std::string::npos) << "the trace was on";
  EXPECT_EQ(trace.text().find("Tr4ce-Me-Not"), std::string::npos);
}
