/*
 * Memoises lookUp per (log, source) pair under one lock; lookUp runs with the lock held, so other
 * callers wait, and empty answers are cached too.
 */
#include "eventlog/message_file_cache.h"

std::string MessageFileCache::pathFor(const std::string& logName, const std::string& source,
                                      const std::function<std::string()>& lookUp) {
  auto key = std::make_pair(logName, source);
  std::lock_guard<std::mutex> guard(lock_);
  const auto found = paths_.find(key);
  if (found != paths_.end()) return found->second;
  return paths_.emplace(key, lookUp()).first->second;
}
