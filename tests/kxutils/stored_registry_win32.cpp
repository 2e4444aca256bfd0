/*
 * Reads, checks and writes registry values through the ANSI registry calls, independently of the
 * code under test, so a test can compare what that code stored with what the system holds.
 * storedValue asks for the size first and then for the bytes, and storeRawValue writes exactly the
 * length it is given.
 */
#include "stored_registry.h"

std::string uniqueKeyName(const char* purpose) {
  // The process id keeps runs in separate processes apart; for example, purpose "open" in process
  // 1234 gives "KxUtilsTest-open-1234".
  return std::string("KxUtilsTest-") + purpose + "-" + std::to_string(GetCurrentProcessId());
}

StoredValue storedValue(HKEY root, const std::string& subKey, const std::string& name, REGSAM view) {
  StoredValue stored;
  HKEY key = nullptr;
  stored.result = RegOpenKeyExA(root, subKey.c_str(), 0, KEY_READ | view, &key);
  if (stored.result != ERROR_SUCCESS) return stored;
  DWORD size = 0;
  // The first query passes no buffer, so it only reports the type and the byte count in size.
  stored.result = RegQueryValueExA(key, name.c_str(), nullptr, &stored.type, nullptr, &size);
  stored.data.resize(size);
  if (stored.result == ERROR_SUCCESS)
    stored.result = RegQueryValueExA(key, name.c_str(), nullptr, &stored.type, stored.data.data(), &size);
  // Trims the data to the count the second read reported; when the first query failed, data keeps
  // whatever size that query left.
  stored.data.resize(size);
  RegCloseKey(key);
  return stored;
}

bool keyExists(HKEY root, const std::string& subKey, REGSAM view) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, subKey.c_str(), 0, KEY_READ | view, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

LONG storeRawValue(HKEY root, const std::string& subKey, const std::string& name, DWORD type,
                   const std::vector<unsigned char>& data) {
  HKEY key = nullptr;
  LONG result = RegOpenKeyExA(root, subKey.c_str(), 0, KEY_SET_VALUE, &key);
  if (result != ERROR_SUCCESS) return result;
  // The system counts a string's terminator the caller left out when a zero byte follows the data,
  // so a non-zero byte follows it here.
  std::vector<unsigned char> followed(data);
  followed.push_back('#');
  // The length passed is data.size(), so the '#' follows the data in memory but is not itself
  // stored.
  result = RegSetValueExA(key, name.c_str(), 0, type, followed.data(), static_cast<DWORD>(data.size()));
  RegCloseKey(key);
  return result;
}

std::vector<unsigned char> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }
