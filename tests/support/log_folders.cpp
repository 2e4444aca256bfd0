/*
 * Builds the run and logs folders under a temporary root and makes run the current folder until
 * destruction, when the previous folder comes back; it also reads back .log files and captured
 * streams with carriage returns removed.
 */
#include "log_folders.h"

#include "captured_console.h"

namespace fs = std::filesystem;

LogFolders::LogFolders(Logs logs) : previous_(fs::current_path()) {
  fs::create_directories(run());
  if (logs == Logs::Folder) fs::create_directories(this->logs());
  // Logs::File puts a plain file where the logs folder would be, and Absent creates nothing there.
  if (logs == Logs::File) writeWholeFile(this->logs(), "not a folder");
  fs::current_path(run());
}

LogFolders::~LogFolders() { fs::current_path(previous_); }

std::vector<fs::path> LogFolders::logFilesIn(const fs::path& folder) const {
  std::vector<fs::path> files;
  if (!fs::is_directory(folder)) return files;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().extension() == ".log") files.push_back(entry.path());
  return files;
}

std::string LogFolders::onlyLogTextIn(const fs::path& folder) const {
  const auto files = logFilesIn(folder);
  if (files.size() != 1) return "<" + std::to_string(files.size()) + " log files>";
  return withoutCarriageReturns(readWholeFile(files[0]));
}

std::string readStream(std::FILE* stream) {
  // Flushing and rewinding first let a stream that is still being written be read from its start.
  std::fflush(stream);
  std::rewind(stream);
  std::string text;
  char chunk[256];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, stream)) > 0) text.append(chunk, got);
  return withoutCarriageReturns(text);
}
