/*
 * Builds versioned and temporary folder names inside a master folder and picks the newest
 * versioned folder. temporaryFolderName keeps a process-wide set of the names it has returned, so
 * calls within one run never repeat a name, even before the folder exists. PickFolder matches each
 * listed entry on its field between the first and second dash and ranks matches with
 * folderVersion.
 */
#include "locations/versioned_folders.h"

#include <ctime>
#include <set>

#include "bundle/text_fields.h"
#include "files/folder_listing.h"
#include "locations/path_join.h"
#include "log/launcher_log.h"

namespace {

bool endsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

} // namespace

std::string versionedFolderName(const std::string& masterFolder, const std::string& name, const std::string& version) {
  // Example: name "jre" and version "11" give Ommel-jre-11-complete, joined onto the master folder
  // by joinPath.
  return joinPath(masterFolder, "Ommel-" + name + "-" + version + "-complete");
}

std::string temporaryFolderName(const std::string& masterFolder, int64_t epochSeconds) {
  // Names handed out earlier in this run: two asked for in the same second, before the first folder
  // is created, would otherwise be the same, and two stages would fill one folder.
  static std::set<std::string> handedOut;
  const auto entries = listFolder(masterFolder);
  // A master folder that cannot be listed starts the count at 0.
  size_t count = entries ? entries->size() : 0;
  std::string name;
  // Example: with seconds 100 and 7 entries listed, where OmmelTemp-100-7-app can already be
  // listed, the loop moves on to OmmelTemp-100-8-app.
  for (;; ++count) {
    name = joinPath(masterFolder, "OmmelTemp-" + std::to_string(epochSeconds) + "-" + std::to_string(count) + "-app");
    if (!handedOut.count(name) && !listFolder(name)) break;
  }
  handedOut.insert(name);
  return name;
}

std::string temporaryFolderName(const std::string& masterFolder) {
  return temporaryFolderName(masterFolder, static_cast<int64_t>(std::time(nullptr)));
}

int32_t folderVersion(const std::string& bareName) {
  const size_t first = bareName.find('-');
  // Each find starts after the previous dash, and npos carries through, so fewer than three dashes
  // returns -1.
  const size_t second = first == std::string::npos ? first : bareName.find('-', first + 1);
  const size_t third = second == std::string::npos ? second : bareName.find('-', second + 1);
  if (third == std::string::npos) return -1;
  // Example: Ommel-jre-11-complete yields the text "11" between the second and third dash, which
  // atolRule turns into 11.
  return atolRule(bareName.substr(second + 1, third - second - 1).c_str());
}

std::optional<std::string> PickFolder(const std::string& masterFolder, const std::string& name) {
  const auto entries = listFolder(masterFolder);
  if (!entries || entries->empty()) return std::nullopt;
  long bestVersion = -1;
  std::optional<std::string> best;
  for (const std::string& entry : *entries) {
    // Entries of two characters or fewer (such as . and ..) and .plugin entries are skipped.
    if (entry.size() <= 2 || endsWith(entry, ".plugin")) continue;
    const size_t first = entry.find('-');
    const size_t second = first == std::string::npos ? first : entry.find('-', first + 1);
    // The field between the first and second dash must be name itself, so Ommel-jre-11-complete
    // matches "jre" but not "jr".
    if (second == std::string::npos || entry.compare(first + 1, second - first - 1, name) != 0 ||
        second - first - 1 != name.size()) {
      continue;
    }
    const long version = folderVersion(entry);
    logMessage("[PickFolder] Folder %s matches %s with version %ld\n", entry.c_str(), name.c_str(), version);
    // Strict > keeps the first listed entry on a tie. A version of -1 never beats the starting
    // bestVersion, so if every match has too few dashes the result is none.
    if (version > bestVersion) {
      best = entry;
      logMessage("[PickFolder] Set latest to %ld %s\n", version, entry.c_str());
      bestVersion = version;
    }
  }
  if (bestVersion == -1) return std::nullopt;
  return best;
}
