/*
 * Gives the process one shared RaceOptions, set by the two setters and used for each download
 * through the system transport.
 */
#include "download/http_downloader.h"

#include "download/download_race.h"
#include "download/http_transport.h"

namespace {

// runDownloadRace copies these into its race record, so a change affects only races started
// afterwards.
RaceOptions& processRaceOptions() {
  static RaceOptions options;
  return options;
}

} // namespace

int HttpDownloader_download(const std::string& url, RingBuffer* output) {
  return runDownloadRace(url, output, systemHttpTransport(), processRaceOptions());
}

void setStrategyFilter(const std::optional<std::string>& strategyName) {
  processRaceOptions().strategyFilter = strategyName;
}

void setCredentialPromptsAllowed(bool allowed) { processRaceOptions().credentialPromptsAllowed = allowed; }
