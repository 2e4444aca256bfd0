#include <windows.h>

#include "diagnostics/diagnostic_folder.h"

std::optional<std::string> userTemporaryFolder() {
  char buffer[MAX_PATH + 1];
  const DWORD length = GetTempPathA(sizeof buffer, buffer);
  if (length == 0 || length > MAX_PATH) return std::nullopt;
  std::string folder(buffer, length);
  // Keep the backslash of a drive's root ("C:\").
  while (folder.size() > 3 && folder.back() == '\\') folder.pop_back();
  return folder;
}
