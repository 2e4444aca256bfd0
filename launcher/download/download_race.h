// The download race: five connection strategies start at once, each on its own thread; the first
// whose response delivers a successful body becomes the download and streams it into the output,
// and the proxy it used becomes the working proxy. The others notice that they lost and end.
#pragma once

#include <optional>
#include <string>

#include "download/http_transport.h"
#include "stream/ring_buffer.h"

struct DownloadRace;

struct RaceOptions {
  std::optional<std::string> strategyFilter; // only the strategy of this name attempts
  bool credentialPromptsAllowed = true;      // false: nobody is there to answer a proxy's 407
};

// Fetches url into output. 0 when a strategy delivered the whole body (output closed after it);
// -1 when none did, or the winner failed after it had started writing (output closed as well).
// Returns as soon as the outcome is known: strategies still connecting or reading are left to end
// by their own time-outs. When race is given it receives the record, and the caller must hand it to
// DownloadRace_finish; otherwise the record stays for the life of the process.
int runDownloadRace(const std::string& url, RingBuffer* output, const HttpTransport& transport,
                    const RaceOptions& options, DownloadRace** race = nullptr);

// True when name is one of the five strategies' names (what RaceOptions::strategyFilter takes).
bool isDownloadStrategyName(const std::string& name);

// Waits until every strategy thread of the race has ended, then frees the record.
void DownloadRace_finish(DownloadRace* race);
