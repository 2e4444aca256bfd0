// What an archive shares with the archives nested in it: its depth and one budget of bytes and
// entries for the whole tree.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "archive/archive_reader.h"

struct ArchiveBudget {
  std::atomic<int64_t> bytes{0};
  std::atomic<int64_t> entries{0};
};

struct ArchiveScope {
  int depth = 1; // 1 for an archive of its own, 2 for one nested in it, ...
  std::shared_ptr<ArchiveBudget> budget = std::make_shared<ArchiveBudget>();
};

// Called once the archive's own end has been read, before its signature is checked: false when the
// stream that carried the archive did not end soundly (a decoder error, no end mark, bytes after the
// archive's end).
using StreamEndCheck = std::function<bool()>;

// readArchive within scope; streamEnded may be empty (a stream that is the archive itself).
ArchiveOutcome readArchiveInScope(RingBuffer* input, const std::string& destination, const ArchiveScope& scope,
                                  const StreamEndCheck& streamEnded);
