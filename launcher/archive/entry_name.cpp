#include "archive/entry_name.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace {

bool isDotsAndSpacesOnly(const std::string& component) {
  return !component.empty() && component.find_first_not_of(". ") == std::string::npos;
}

// Windows opens the device, not a file, for these names, whatever follows the first dot and
// whatever trailing spaces precede it: "nul.txt", "Com1 .log", "LPT9" and "CONOUT$" all name
// devices. Superscript digits one to three (system code page) name ports as well.
bool isDeviceName(const std::string& component) {
  std::string base = component.substr(0, component.find('.'));
  base.erase(base.find_last_not_of(' ') + 1);
  std::transform(base.begin(), base.end(), base.begin(),
                 [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); });
  if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL" || base == "CONIN$" || base == "CONOUT$") {
    return true;
  }
  if (base.size() != 4 || (base.compare(0, 3, "COM") != 0 && base.compare(0, 3, "LPT") != 0)) return false;
  const unsigned char digit = static_cast<unsigned char>(base[3]);
  return (digit >= '0' && digit <= '9') || digit == 0xB9 || digit == 0xB2 || digit == 0xB3;
}

bool isControlCharacter(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  return u < 0x20 || u == 0x7F;
}

} // namespace

std::string printableText(const std::string& text) {
  std::string shown;
  for (const char c : text) {
    if (isControlCharacter(c)) {
      char escaped[8];
      std::snprintf(escaped, sizeof(escaped), "\\x%02X", static_cast<unsigned>(static_cast<unsigned char>(c)));
      shown += escaped;
    } else {
      shown += c;
    }
  }
  return shown;
}

std::string entryNameWithBackslashes(std::string name) {
  std::replace(name.begin(), name.end(), '/', '\\');
  return name;
}

bool isSafeEntryName(const std::string& name) {
  if (name.empty() || name[0] == '\\') return false;
  if (name.find(':') != std::string::npos) return false;
  // No file name holds control characters, and a line break in a name could forge log lines.
  if (std::any_of(name.begin(), name.end(), isControlCharacter)) return false;
  size_t start = 0;
  for (;;) {
    const size_t separator = name.find('\\', start);
    const std::string component =
        name.substr(start, separator == std::string::npos ? std::string::npos : separator - start);
    if (isDotsAndSpacesOnly(component) || isDeviceName(component)) return false;
    if (separator == std::string::npos) return true;
    start = separator + 1;
  }
}
