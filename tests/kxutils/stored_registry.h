// The registry as the system itself shows it, read without the code under test, and test key names
// unique to the test process (other runs may share the prefix).
#pragma once

#include <windows.h>

#include <ostream>
#include <string>
#include <vector>

std::string uniqueKeyName(const char* purpose);

struct StoredValue {
  LONG result = -1;
  DWORD type = 0;
  std::vector<unsigned char> data;
};

// `view` is 0 (the program's own), KEY_WOW64_32KEY or KEY_WOW64_64KEY.
StoredValue storedValue(HKEY root, const std::string& subKey, const std::string& name, REGSAM view = 0);
bool keyExists(HKEY root, const std::string& subKey, REGSAM view = 0);

// Stores exactly these bytes, with no terminator added, into an existing key.
LONG storeRawValue(HKEY root, const std::string& subKey, const std::string& name, DWORD type,
                   const std::vector<unsigned char>& data);

std::vector<unsigned char> bytesOf(const std::string& text); // without a terminator

// A root as the Java side names it and as the system knows it, for tests run under each root.
struct RootCase {
  const char* name;
  HKEY key;
};
inline void PrintTo(const RootCase& root, std::ostream* out) { *out << root.name; }
// "HKCU" or "HKLM", whatever name the case uses.
inline std::string rootTestName(const RootCase& root) { return root.key == HKEY_CURRENT_USER ? "HKCU" : "HKLM"; }
