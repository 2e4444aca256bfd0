// Shortcut files made through the shell's link object, optionally stamped with an application user
// model id so that the shortcut groups with the running application on the taskbar.
#pragma once

#include <optional>
#include <string>

struct ShortcutRequest {
  std::wstring linkFile;
  std::wstring description;
  std::wstring target;
  std::wstring arguments;
  std::wstring iconFile;
  int iconIndex = 0;
  std::optional<std::wstring> appId;
};

// Writes the shortcut; false (traced under "CreateLink") when it could not be made or saved. Works on
// a thread whose COM apartment is already initialised, of either kind.
bool createShortcutFile(const ShortcutRequest& request);
