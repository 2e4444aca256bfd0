// Password verification by a network logon that is released at once. The system functions come in
// as a table, so the check can be exercised without a real logon.
#pragma once

#include <windows.h>

struct LogonFunctions {
  BOOL(WINAPI* logonUserExA)
  (LPCSTR user, LPCSTR domain, LPCSTR password, DWORD logonType, DWORD logonProvider, HANDLE* token, PSID* logonSid,
   void** profile, DWORD* profileLength, QUOTA_LIMITS* quotaLimits);
  BOOL(WINAPI* closeToken)(HANDLE token);
  HLOCAL(WINAPI* freeLogonSid)(HLOCAL sid);
  LONG(NTAPI* freeProfile)(void* profile); // LsaFreeReturnBuffer
};

// The system's own functions.
LogonFunctions systemLogonFunctions();

// True when the user text and password log on. Everything the logon hands out is released, on
// failure too; nothing is traced, so the password reaches no log.
bool verifyPasswordWith(const LogonFunctions& functions, const char* userText, const char* password);
