/*
 * Checks that a name from the bundle can form part of a folder name, and ends the run with a
 * starred log line when it cannot.
 */
#include "bundle/folder_name.h"

#include "archive/entry_name.h"
#include "log/launcher_log.h"
#include "startup/process_exit.h"

namespace {

bool isAllowedCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == ' ';
}

// Dots and spaces at either end are refused because Windows drops them from folder names, so the
// folder made would not carry the checked name.
bool isTrimmedByWindows(char c) { return c == '.' || c == ' '; }

} // namespace

bool isSafeFolderName(const std::string& name) {
  // An empty name returns here, before front() and back() are reached.
  if (name.empty() || name.size() > kMaxFolderNameLength) return false;
  if (isTrimmedByWindows(name.front()) || isTrimmedByWindows(name.back())) return false;
  for (const char c : name) {
    if (!isAllowedCharacter(c)) return false;
  }
  return true;
}

void endOnUnsafeFolderName(const char* field, const std::string& name) {
  logStarred("[Extractor] The bundle's %s \"%s\" cannot name a folder: it takes 1 to %d letters, digits, '.', '_' "
             "or inner spaces, and no '-'\n",
             field, printableText(name).c_str(), static_cast<int>(kMaxFolderNameLength));
  endProcess(kExitFatal);
}
