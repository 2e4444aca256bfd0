/*
 * Prints both proxy lists of a ProxySettings for the network diagnostics.
 */
#include "diagnostics/proxy_report.h"

#include <cstdio>

void printProxySettings(const ProxySettings& settings) {
  // An absent list and a present but empty one print the same line.
  if (settings.proxyList && !settings.proxyList->empty()) {
    std::printf("ProxyList: %s\n", settings.proxyList->c_str());
  } else {
    std::printf("Proxy list was empty!\n");
  }
  if (settings.proxyBypassList && !settings.proxyBypassList->empty()) {
    std::printf("ProxyBypassList: %s\n", settings.proxyBypassList->c_str());
  } else {
    std::printf("Proxy bypass list was empty!\n");
  }
}
