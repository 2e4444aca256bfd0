/*
 * Starts the Python server scripts through Wine as Linux processes, each reporting its port in a
 * file it writes to a temporary control folder. It also opens a loopback socket that listens but
 * never accepts, and rewrites the current user's proxy registry values for one scope.
 * ScopedInternetSettings saves each value before writing and puts back or deletes it on
 * destruction, telling WinINet each time.
 */
#include <windows.h>
#include <wininet.h>
#include <winsock2.h>

#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "loopback_servers.h"
#include "win/proc_address_win32.h"

namespace fs = std::filesystem;

namespace {

const char kInternetSettingsKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
const char kConnectionsKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\Connections";

// Waits up to 20 s for the server's port file; the server writes it once it listens.
int waitForPort(const fs::path& portFile) {
  // 400 tries 50 ms apart give the 20 s limit; a file that is missing, empty or not yet holding a
  // positive number counts as not ready.
  for (int i = 0; i < 400; ++i) {
    std::ifstream in(portFile);
    int port = 0;
    if (in >> port && port > 0) return port;
    Sleep(50);
  }
  throw std::runtime_error("the test server did not start: no " + portFile.string());
}

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

} // namespace

std::string unixPathOf(const fs::path& path) {
  using ToUnix = char*(CDECL*)(LPCWSTR);
  // Looked up once from kernel32; only Wine exports it, so a null result means the program is not
  // running under Wine.
  static const auto toUnix = procAddress<ToUnix>(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name");
  if (!toUnix) throw std::runtime_error("not running under Wine");
  // The path is made absolute first; the returned buffer is freed from the process heap once it
  // has been copied.
  char* unix = toUnix(fs::absolute(path).wstring().c_str());
  if (!unix) throw std::runtime_error("no Linux path for " + path.string());
  std::string result(unix);
  HeapFree(GetProcessHeap(), 0, unix);
  return result;
}

bool startLinuxProgram(const std::string& commandLine) {
  STARTUPINFOA startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  std::string line = commandLine;
  // CreateProcessA may write into the command line, so it gets a modifiable copy; with no
  // application name, the first token names the program.
  if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    return false;
  }
  // Both handles are closed at once because nothing waits on or ends the started program.
  if (process.hThread) CloseHandle(process.hThread);
  if (process.hProcess) CloseHandle(process.hProcess);
  return true;
}

TestHttpServer::TestHttpServer(const fs::path& root, int options) : https_((options & kHttps) != 0) {
  const std::string dir = unixPathOf(control_.path());
  // Every path is quoted so that spaces in it survive the command line.
  std::string command = "/usr/bin/python3 " + quoted(std::string(KX_TEST_SERVERS_DIR) + "/fault_http_server.py") +
                        " --root " + quoted(unixPathOf(root)) + " --log " + quoted(dir + "/requests.log") +
                        " --port-file " + quoted(dir + "/port");
  if (https_) command += " --tls-dir " + quoted(dir);
  if (options & kProxiedOnly) command += " --proxied-only";
  if (!startLinuxProgram(command)) throw std::runtime_error("cannot start the test HTTP server");
  // Throws when no port appears within the wait, so a constructed server has always written its
  // port.
  port_ = waitForPort(control_.path() / "port");
}

std::string TestHttpServer::url(const std::string& path) const {
  return std::string(https_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) + "/" + path;
}

std::vector<std::string> TestHttpServer::requests() const {
  std::vector<std::string> lines;
  // The log is read afresh on each call; a missing log gives no lines.
  std::ifstream in(control_.path() / "requests.log");
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TestProxy::TestProxy(const std::optional<std::string>& basicAuth) {
  const std::string dir = unixPathOf(control_.path());
  std::string command = "/usr/bin/python3 " + quoted(std::string(KX_TEST_SERVERS_DIR) + "/test_proxy.py") + " --dir " +
                        quoted(dir) + " --port-file " + quoted(dir + "/port");
  if (basicAuth) command += " --basic-auth " + quoted(*basicAuth);
  if (!startLinuxProgram(command)) throw std::runtime_error("cannot start tinyproxy");
  port_ = waitForPort(control_.path() / "port");
}

std::string TestProxy::address() const { return "127.0.0.1:" + std::to_string(port_); }

std::string TestProxy::log() const { return readWholeFile(control_.path() / "tinyproxy.log"); }

BlackHole::BlackHole() {
  WSADATA data;
  WSAStartup(MAKEWORD(2, 2), &data);
  const SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  // Port 0 in the zeroed address lets the system choose a free port, which getsockname then
  // reports.
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (s == INVALID_SOCKET || ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      ::listen(s, 16) != 0) {
    throw std::runtime_error("cannot open the black hole port");
  }
  int length = sizeof(address);
  ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
  socket_ = static_cast<uintptr_t>(s);
  port_ = ntohs(address.sin_port);
}

BlackHole::~BlackHole() { ::closesocket(static_cast<SOCKET>(socket_)); }

std::string BlackHole::address() const { return "127.0.0.1:" + std::to_string(port_); }

namespace {

struct SavedValue {
  std::string name;
  bool present = false;
  DWORD type = 0;
  std::string bytes;
};

SavedValue saveValue(HKEY key, const char* name) {
  SavedValue v;
  v.name = name;
  DWORD size = 0;
  // The first query asks only for the size and type; a missing value leaves present false, so
  // restoring deletes it.
  if (RegQueryValueExA(key, name, nullptr, &v.type, nullptr, &size) != ERROR_SUCCESS) return v;
  v.bytes.resize(size);
  if (RegQueryValueExA(key, name, nullptr, &v.type, reinterpret_cast<BYTE*>(&v.bytes[0]), &size) == ERROR_SUCCESS) {
    v.present = true;
    v.bytes.resize(size);
  }
  return v;
}

void restoreValue(HKEY key, const SavedValue& v) {
  if (!v.present) {
    RegDeleteValueA(key, v.name.c_str());
    return;
  }
  RegSetValueExA(key, v.name.c_str(), 0, v.type, reinterpret_cast<const BYTE*>(v.bytes.data()),
                 static_cast<DWORD>(v.bytes.size()));
}

void setText(HKEY key, const char* name, const std::optional<std::string>& text) {
  if (!text) {
    RegDeleteValueA(key, name);
    return;
  }
  // The size counts the terminating NUL, as REG_SZ data includes it.
  RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text->c_str()),
                 static_cast<DWORD>(text->size() + 1));
}

void appendWord(std::string& blob, uint32_t value) { blob.append(reinterpret_cast<const char*>(&value), 4); }

void appendText(std::string& blob, const std::optional<std::string>& text) {
  // An absent text is written as length 0 with no bytes, the same as an empty one.
  appendWord(blob, static_cast<uint32_t>(text ? text->size() : 0));
  if (text) blob += *text;
}

// The layout WinHTTP reads: version, counter, flags (1 direct, 2 proxy, 4 script, 8 detect), then the
// proxy, bypass and script texts each after its length, then reserved bytes.
std::string connectionSettingsBlob(const InternetProxyConfig& c) {
  std::string blob;
  appendWord(blob, 0x46);
  appendWord(blob, 1);
  // The direct flag is always set; for example, a proxy with autoDetect gives 1|2|8 = 11.
  appendWord(blob, 1u | (c.proxy ? 2u : 0u) | (c.autoConfigUrl ? 4u : 0u) | (c.autoDetect ? 8u : 0u));
  appendText(blob, c.proxy);
  appendText(blob, c.bypass);
  appendText(blob, c.autoConfigUrl);
  blob.append(32, '\0');
  return blob;
}

HKEY openKey(const char* path) {
  HKEY key = nullptr;
  // Creates the key when it is missing, so a fresh prefix still works.
  if (RegCreateKeyExA(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
      ERROR_SUCCESS) {
    throw std::runtime_error(std::string("cannot open HKCU\\") + path);
  }
  return key;
}

} // namespace

struct ScopedInternetSettings::Saved {
  std::vector<SavedValue> settings;
  SavedValue connections;
};

ScopedInternetSettings::ScopedInternetSettings(const InternetProxyConfig& config) : saved_(new Saved) {
  HKEY settings = openKey(kInternetSettingsKey);
  HKEY connections = openKey(kConnectionsKey);
  // Every value is saved before any is written, so the destructor restores the state from before
  // this scope.
  for (const char* name : {"ProxyEnable", "ProxyServer", "ProxyOverride", "AutoConfigURL"}) {
    saved_->settings.push_back(saveValue(settings, name));
  }
  saved_->connections = saveValue(connections, "DefaultConnectionSettings");
  const DWORD enable = config.proxy ? 1 : 0;
  // ProxyEnable follows whether a proxy is given, and each text value is deleted when its option
  // is empty.
  RegSetValueExA(settings, "ProxyEnable", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&enable), sizeof(enable));
  setText(settings, "ProxyServer", config.proxy);
  setText(settings, "ProxyOverride", config.bypass);
  setText(settings, "AutoConfigURL", config.autoConfigUrl);
  const std::string blob = connectionSettingsBlob(config);
  RegSetValueExA(connections, "DefaultConnectionSettings", 0, REG_BINARY, reinterpret_cast<const BYTE*>(blob.data()),
                 static_cast<DWORD>(blob.size()));
  RegCloseKey(connections);
  RegCloseKey(settings);
  InternetSetOptionA(nullptr, INTERNET_OPTION_SETTINGS_CHANGED, nullptr, 0);
}

ScopedInternetSettings::~ScopedInternetSettings() {
  HKEY settings = openKey(kInternetSettingsKey);
  HKEY connections = openKey(kConnectionsKey);
  // Values that were absent are deleted; present ones are rewritten with their saved type and
  // bytes.
  for (const SavedValue& v : saved_->settings) restoreValue(settings, v);
  restoreValue(connections, saved_->connections);
  RegCloseKey(connections);
  RegCloseKey(settings);
  InternetSetOptionA(nullptr, INTERNET_OPTION_SETTINGS_CHANGED, nullptr, 0);
  delete saved_;
}
