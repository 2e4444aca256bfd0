/*
 * Keeps one process-wide working proxy behind a mutex. saveWorkingProxy records the first
 * acceptable settings and refuses any later ones, workingProxy hands out a copy,
 * writeDetectedProxyFile writes that copy to a file, and forgetWorkingProxy clears it.
 */
#include "download/proxy_settings.h"

#include <cstdio>
#include <mutex>

#include "files/file_open.h"
#include "log/launcher_log.h"

namespace {

struct WorkingProxy {
  std::mutex lock;
  std::optional<ProxySettings> settings;
};

// A function-local static, so the mutex and settings are built on first use and every caller
// shares the same instance.
WorkingProxy& processWorkingProxy() {
  static WorkingProxy proxy;
  return proxy;
}

} // namespace

bool proxyTextIsSafe(const std::optional<std::string>& text) {
  // An absent text counts as safe; only a carriage return or a line feed anywhere in it rejects
  // it.
  return !text || text->find_first_of("\r\n") == std::string::npos;
}

bool saveWorkingProxy(const std::optional<std::string>& proxyList, const std::optional<std::string>& proxyBypassList) {
  WorkingProxy& proxy = processWorkingProxy();
  std::lock_guard<std::mutex> hold(proxy.lock);
  // The first saver wins: once settings exist, even different later settings are refused until
  // forgetWorkingProxy clears them.
  if (proxy.settings) {
    logMessage("[HttpDownloader] Asked to save working proxy settings, but settings already exist, so skipping.");
    return false;
  }
  if (!proxyList || proxyList->empty()) {
    logMessage("[HttpDownloader] No proxy list in these settings, so nothing to save.\n");
    return false;
  }
  if (!proxyTextIsSafe(proxyList) || !proxyTextIsSafe(proxyBypassList)) {
    logMessage("[HttpDownloader] Proxy settings with a line break refused.\n");
    return false;
  }
  logMessage("[HttpDownloader] No existing proxy settings found, so saving.\n");
  proxy.settings = ProxySettings{proxyList, proxyBypassList};
  return true;
}

std::optional<ProxySettings> workingProxy() {
  WorkingProxy& proxy = processWorkingProxy();
  std::lock_guard<std::mutex> hold(proxy.lock);
  return proxy.settings;
}

void writeDetectedProxyFile(const std::string& path) {
  // Works on a copy taken under the lock, so the file is written without holding the mutex.
  const std::optional<ProxySettings> proxy = workingProxy();
  if (!proxy || !proxy->proxyList) {
    std::remove(systemPath(path).c_str());
    return;
  }
  std::FILE* file = openFile(path, "wb");
  if (!file) return;
  logMessage("[Proxy] Saved proxy list\n");
  std::fputs(proxy->proxyList->c_str(), file);
  if (proxy->proxyBypassList) {
    logMessage("[Proxy] Saved proxy bypass list\n");
    std::fputs("\r\n", file);
    std::fputs(proxy->proxyBypassList->c_str(), file);
  }
  std::fclose(file);
}

void forgetWorkingProxy() {
  WorkingProxy& proxy = processWorkingProxy();
  std::lock_guard<std::mutex> hold(proxy.lock);
  proxy.settings.reset();
}
