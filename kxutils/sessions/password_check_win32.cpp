#include "sessions/password_check_win32.h"

#include <string>

#include "sessions/session_text.h"
#include "win/proc_address_win32.h"

LogonFunctions systemLogonFunctions() {
  // LsaFreeReturnBuffer is looked up, so that the library imports nothing from secur32.dll; loaded
  // once and kept.
  static const HMODULE secur32 = LoadLibraryA("secur32.dll");
  return {LogonUserExA, CloseHandle, LocalFree,
          procAddress<decltype(LogonFunctions::freeProfile)>(secur32, "LsaFreeReturnBuffer")};
}

bool verifyPasswordWith(const LogonFunctions& functions, const char* userText, const char* password) {
  const LogonAccount logon = splitLogonUser(userText);
  HANDLE token = nullptr;
  PSID logonSid = nullptr;
  void* profile = nullptr;
  DWORD profileLength = 0;
  QUOTA_LIMITS quotaLimits = {};
  const BOOL loggedOn = functions.logonUserExA(logon.user.c_str(), logon.domain ? logon.domain->c_str() : nullptr,
                                               password, LOGON32_LOGON_NETWORK, LOGON32_PROVIDER_DEFAULT, &token,
                                               &logonSid, &profile, &profileLength, &quotaLimits);
  // Released whatever the answer: a failed logon may still have handed something out.
  if (token) functions.closeToken(token);
  if (logonSid) functions.freeLogonSid(logonSid);
  if (profile && functions.freeProfile) functions.freeProfile(profile);
  return loggedOn != FALSE;
}
