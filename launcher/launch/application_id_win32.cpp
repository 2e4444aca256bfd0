/*
 * Looks up SetCurrentProcessExplicitAppUserModelID in shell32 at run time, so a system without it
 * only logs and returns. The narrow identifier is converted to wide text with the current C locale
 * and handed over, and a failing result is logged as a system error.
 */
#include <windows.h>

#include <cstdlib>
#include <vector>

#include "launch/application_id.h"
#include "log/launcher_log.h"
#include "win/owned_handle_win32.h"
#include "win/proc_address_win32.h"

void setApplicationId(const std::string& identifier) {
  logMessage("[Extractor] Asked to set the Windows APP ID to '%s'\n", identifier.c_str());
  logMessage("[Extractor] Loading shell32\n");
  OwnedModule shell(LoadLibraryA("shell32.dll"));
  if (!shell) return;
  logMessage("[Extractor] Finding procedure address for SetCurrentProcessExplicitAppUserModelID\n");
  using SetIdFunction = HRESULT(WINAPI*)(PCWSTR);
  const auto setId = procAddress<SetIdFunction>(shell.get(), "SetCurrentProcessExplicitAppUserModelID");
  if (!setId) return;

  // One wide character per input byte plus a terminator is always enough, because each multibyte
  // character takes at least one byte; the zero-filled vector keeps the result terminated.
  std::vector<wchar_t> wide(identifier.size() + 1, L'\0');
  if (std::mbstowcs(wide.data(), identifier.c_str(), wide.size()) == static_cast<size_t>(-1)) {
    logMessage("[Extractor] The APP ID '%s' is not valid text in this code page\n", identifier.c_str());
    return;
  }
  logMessage("[Extractor] Setting app ID to %ls (%s)\n", wide.data(), identifier.c_str());
  const HRESULT result = setId(wide.data());
  if (FAILED(result)) {
    SetLastError(static_cast<DWORD>(result));
    logSystemError("Extractor", "SetCurrentProcessExplicitAppUserModelID");
    return;
  }
  logMessage("[Extractor] Set App ID OK\n");
}
