// A run folder with a logs folder beside it (as "..\logs" is seen from the run folder), made the
// current folder for the fixture's life. For the libraries' logs, which look for their marker
// files and place their log files relative to the current folder.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "temp_folder.h"

class LogFolders {
public:
  enum class Logs { Folder, File, Absent }; // what "..\logs" is
  explicit LogFolders(Logs logs = Logs::Folder);
  ~LogFolders();
  LogFolders(const LogFolders&) = delete;
  LogFolders& operator=(const LogFolders&) = delete;

  std::filesystem::path run() const { return root_.path() / "app"; }
  std::filesystem::path logs() const { return root_.path() / "logs"; }

  // The files ending in ".log" in a folder (the logs folder unless told), none when it is no folder.
  std::vector<std::filesystem::path> logFiles() const { return logFilesIn(logs()); }
  std::vector<std::filesystem::path> logFilesIn(const std::filesystem::path& folder) const;
  // The text of the one log file there, CR removed; "<n log files>" when there is not exactly one.
  std::string onlyLogText() const { return onlyLogTextIn(logs()); }
  std::string onlyLogTextIn(const std::filesystem::path& folder) const;

private:
  TempFolder root_;
  std::filesystem::path previous_;
};

// Everything written to a stream opened for update (a tmpfile standing in for the console), CR removed.
std::string readStream(std::FILE* stream);
