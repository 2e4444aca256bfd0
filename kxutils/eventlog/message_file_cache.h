// The message-file path of each (log, source) pair, looked up once per process and shared by every
// Java thread that reads an event log.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>

class MessageFileCache {
public:
  // The cached path for the pair, or the one lookUp gives (possibly empty), which is then cached. A
  // pair asked for from several threads at once is looked up once.
  std::string pathFor(const std::string& logName, const std::string& source,
                      const std::function<std::string()>& lookUp);

private:
  std::mutex lock_;
  std::map<std::pair<std::string, std::string>, std::string> paths_; // (log, source) to the path
};
