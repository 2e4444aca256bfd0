/*
 * Reads a short version string from a file and checks it byte by byte, returning a status and the
 * accepted text. Every rejection goes through one logging helper and leaves the text empty.
 */
#include "runtime/version_file.h"

#include <cerrno>
#include <cstdio>
#include <vector>

#include "files/file_open.h"
#include "log/launcher_log.h"

namespace {

bool isVersionCharacter(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '.' || c == '_' || c == '-';
}

JreVersion invalid(JreVersionStatus status, const char* why) {
  logMessage("\n[JREDownload] Version invalid (%s)\n", why);
  return JreVersion{status, std::string()};
}

} // namespace

JreVersion readJreVersionFile(const std::string& path) {
  int error = 0;
  std::FILE* file = openFile(path, "rb", &error);
  if (!file) {
    logMessage("[JREDownload] ************************** Unable to open version file! [%d]\n", error);
    return JreVersion{JreVersionStatus::kUnreadable, std::string()};
  }
  // Only the first kJreVersionFileReadLimit bytes are looked at, and anything after them is never
  // read.
  std::vector<char> bytes(kJreVersionFileReadLimit);
  const size_t count = std::fread(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);

  logMessage("[JREDownload] Extracting version: ");
  std::string version;
  for (size_t i = 0; i < count; ++i) {
    const char c = bytes[i];
    // A trailing newline ends the version, so "1.2\n" gives "1.2", and "1.2 x" also gives "1.2".
    if (c == '\r' || c == '\n' || c == ' ') {
      logMessage("\n[JREDownload] Spaces in version file, assuming EOF\n");
      break;
    }
    if (!isVersionCharacter(c))
      return invalid(JreVersionStatus::kBadCharacter, "a character outside 0-9 A-Z a-z . _ -");
    // This is checked before appending, so 50 characters pass and a 51st valid one gives kTooLong.
    if (version.size() == kJreVersionMaxLength) return invalid(JreVersionStatus::kTooLong, "too long");
    logMessage("%c", c);
    version += c;
  }
  logMessage("\n");
  if (version.empty()) return invalid(JreVersionStatus::kEmpty, "empty");
  logMessage("[JREDownload] JRE Version is %s\n", version.c_str());
  return JreVersion{JreVersionStatus::kValid, version};
}
