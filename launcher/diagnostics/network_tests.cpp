/*
 * Runs the network diagnostics. One detects the proxy for a URL; the other downloads a URL to a
 * file and prints the proxy it used. Each returns kExitSuccess or kExitFatal.
 */
#include "diagnostics/network_tests.h"

#include <cstdio>

#include "diagnostics/proxy_report.h"
#include "download/download_race.h"
#include "download/http_downloader.h"
#include "download/proxy_detection.h"
#include "download/proxy_settings.h"
#include "startup/process_exit.h"
#include "stream/download_pipelines.h"

namespace {

constexpr const char kDownloadFileName[] = "deleteme.tmp";

} // namespace

int runProxyTest(const std::string& url) {
  const ProxyDetection detection = runProxyDetection(url);
  // The settings are printed even when detection failed, so the report shows whatever was found.
  printProxySettings(detection.settings);
  if (detection.failed) {
    std::printf("Proxy detection FAILED: the proxy settings could not be evaluated\n");
    return kExitFatal;
  }
  std::printf("Proxy detection worked\n");
  return kExitSuccess;
}

int runFileDownloadTest(const std::string& url, const std::optional<std::string>& strategyName) {
  if (strategyName) {
    // An unknown strategy name is refused before any download starts.
    if (!isDownloadStrategyName(*strategyName)) {
      std::printf("There is no download strategy named \"%s\"\n", strategyName->c_str());
      std::printf("Download test FAILED\n");
      return kExitFatal;
    }
    // From here on, only the named strategy attempts the download.
    setStrategyFilter(strategyName);
  }
  // streamDownloadToFile reports success as 1; any other value counts as failure.
  const bool worked = streamDownloadToFile(url, kDownloadFileName) == 1;
  // The proxy is printed whether or not the download worked; when there is none, the "NULL" line
  // is printed instead.
  const std::optional<ProxySettings> proxy = workingProxy();
  if (proxy) {
    printProxySettings(*proxy);
  } else {
    std::printf("Working proxy list is NULL\n");
  }
  if (!worked) {
    std::printf("Download test FAILED: nothing of %s was kept\n", url.c_str());
    return kExitFatal;
  }
  std::printf("Download test worked: %s was saved as %s\n", url.c_str(), kDownloadFileName);
  return kExitSuccess;
}
