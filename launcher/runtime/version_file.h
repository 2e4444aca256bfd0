// The runtime version file from the update server. Its text names a folder and goes into a URL, so
// it is read as untrusted: a bounded read and a narrow alphabet.
#pragma once

#include <string>

constexpr size_t kJreVersionMaxLength = 50;
constexpr size_t kJreVersionFileReadLimit = 4096;

enum class JreVersionStatus { kValid, kUnreadable, kEmpty, kTooLong, kBadCharacter };

struct JreVersion {
  JreVersionStatus status = JreVersionStatus::kUnreadable;
  std::string text;
};

// The version is the file's text up to its end or the first CR, LF or space, read from at most the
// first 4 KiB: 1 to 50 characters of 0-9, A-Z, a-z, '.', '_' and '-'. Logs what it reads.
JreVersion readJreVersionFile(const std::string& path);
