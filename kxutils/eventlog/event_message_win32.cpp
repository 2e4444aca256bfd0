#include <windows.h>

#include "eventlog/event_message_win32.h"

#include <cstdio>
#include <cstring>

#include "eventlog/message_file_cache.h"
#include "frame/trace_log.h"
#include "registry/registry_key_win32.h"
#include "win/owned_handle_win32.h"

namespace {

constexpr size_t kPathBuffer = 2048;
// FormatMessage inserts are numbered %1 to %99; a message may name any of them.
constexpr size_t kLargestInsert = 99;

MessageFileCache& messageFiles() {
  static MessageFileCache* const cache = new MessageFileCache; // used until the process ends
  return *cache;
}

// The expanded EventMessageFile of the source; empty when there is none or it does not fit.
std::string lookUpMessageFile(const std::string& logName, const std::string& source) {
  const std::string keyPath = "SYSTEM\\CurrentControlSet\\Services\\EventLog\\" + logName + "\\" + source;
  if (keyPath.size() >= kPathBuffer) return std::string();
  RegistryKey key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, KEY_READ, key.receive()) != ERROR_SUCCESS)
    return std::string();
  char raw[kPathBuffer + 1] = {}; // one more than asked for: a stored text need not end in a zero byte
  DWORD size = kPathBuffer;
  DWORD type = 0;
  if (RegQueryValueExA(key.get(), "EventMessageFile", nullptr, &type, reinterpret_cast<BYTE*>(raw), &size) !=
          ERROR_SUCCESS ||
      (type != REG_SZ && type != REG_EXPAND_SZ))
    return std::string();
  char expanded[kPathBuffer] = {};
  const DWORD length = ExpandEnvironmentStringsA(raw, expanded, kPathBuffer);
  if (length == 0 || length > kPathBuffer) return raw;
  return expanded;
}

} // namespace

std::optional<std::string> eventMessage(const std::string& logName, const EventRecord& record) {
  const std::string path =
      messageFiles().pathFor(logName, record.source, [&] { return lookUpMessageFile(logName, record.source); });
  if (path.empty()) return std::nullopt;
  const OwnedModule module(
      LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE));
  if (!module) {
    std::printf("LoadLibrary failed with %lu.\n", GetLastError());
    std::fflush(stdout);
    return std::nullopt;
  }
  // Every insert a message may name has an entry: those beyond the record's strings are empty.
  std::vector<DWORD_PTR> inserts(kLargestInsert, reinterpret_cast<DWORD_PTR>(""));
  for (size_t i = 0; i < record.strings.size() && i < kLargestInsert; ++i)
    inserts[i] = reinterpret_cast<DWORD_PTR>(record.strings[i].c_str());
  // Only the source's own messages: an id it lacks must not pick an unrelated system message.
  DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_HMODULE;
  flags |= record.strings.empty() ? FORMAT_MESSAGE_IGNORE_INSERTS : FORMAT_MESSAGE_ARGUMENT_ARRAY;
  char* text = nullptr;
  const DWORD length = FormatMessageA(flags, module.get(), record.eventId, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                                      reinterpret_cast<char*>(&text), 0, reinterpret_cast<va_list*>(inserts.data()));
  if (length == 0 || !text) {
    traceLog("GetMessageString", "Format message failed with %lu\n", GetLastError());
    return std::nullopt;
  }
  std::string message(text, length);
  LocalFree(text);
  return message;
}

void accountOfSid(const std::vector<unsigned char>& sid, std::string* user, std::string* domain) {
  // A copy: the record's bytes need not be aligned as a SID must be.
  std::vector<DWORD> aligned((sid.size() + sizeof(DWORD) - 1) / sizeof(DWORD));
  std::memcpy(aligned.data(), sid.data(), sid.size());
  char name[1024] = {}, domainName[1024] = {};
  DWORD nameSize = sizeof name, domainSize = sizeof domainName;
  SID_NAME_USE use;
  if (IsValidSid(aligned.data()) && GetLengthSid(aligned.data()) <= sid.size() &&
      LookupAccountSidA(nullptr, aligned.data(), name, &nameSize, domainName, &domainSize, &use)) {
    *user = name;
    *domain = domainName;
    return;
  }
  user->clear();
  domain->clear();
}
