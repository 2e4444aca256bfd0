/*
 * Creates a uniquely named folder under the system temp folder for each test and removes it
 * afterwards, alongside small whole-file and directory-listing helpers.
 */
#include "temp_folder.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>

#include "locations/path_join.h"

namespace fs = std::filesystem;

TempFolder::TempFolder() {
  static std::atomic<int> counter{0};
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  std::ostringstream name;
  // The steady clock stamp separates runs, and the atomic counter separates folders made in the
  // same tick: kxtest-<ticks>-0, kxtest-<ticks>-1.
  name << "kxtest-" << stamp << "-" << counter++;
  path_ = fs::temp_directory_path() / name.str();
  fs::create_directories(path_);
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  // The error_code overload keeps a failed removal, such as a folder still in use, from throwing
  // out of the destructor.
  fs::remove_all(path_, ignored);
}

std::string TempFolder::launcherPath() const {
#if defined(_WIN32)
  return slashesToBackslashes(path_.string());
#else
  return path_.string();
#endif
}

std::string TempFolder::launcherPath(const std::string& child) const { return joinPath(launcherPath(), child); }

std::string readWholeFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void writeWholeFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::vector<std::string> entryNamesStartingWith(const fs::path& folder, const std::string& prefix) {
  std::vector<std::string> names;
  if (!fs::exists(folder)) return names;
  for (const auto& e : fs::directory_iterator(folder)) {
    const std::string name = e.path().filename().string();
    // rfind at position 0 is a starts-with test; an empty prefix matches every entry.
    if (name.rfind(prefix, 0) == 0) names.push_back(name);
  }
  return names;
}
