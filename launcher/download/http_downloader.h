// The Downloader stage's work: a URL fetched over the download race into a RingBuffer, with this
// process's settings.
#pragma once

#include <optional>
#include <string>

#include "stream/ring_buffer.h"

// 0 when the body arrived whole (output closed after it), -1 otherwise (output closed as well).
int HttpDownloader_download(const std::string& url, RingBuffer* output);

// Process-wide, set on the start-up thread before any download: the one strategy allowed to attempt
// (none: all five), and whether a proxy's request for credentials may be put to the user (not in a
// silent or prepare-only run, where nobody may be there to answer).
void setStrategyFilter(const std::optional<std::string>& strategyName);
void setCredentialPromptsAllowed(bool allowed);
