/*
 * Writes each message to the console and, once decided, to a log file as well. The first message
 * through a state makes that decision exactly once: the marker is looked for in the current
 * folder, then in the log folder, and only when one is found is the file opened for appending. A
 * state whose file cannot be opened reports this once on its console and logs to the console alone
 * from then on. The decision is never retried.
 */
#include "frame/debug_log.h"

#include <functional>

#include "frame/folder_query.h"
#include "log/log_file_stamp.h"

namespace {

#if defined(_WIN32)
constexpr const char* kLogFolder = "..\\logs";
constexpr const char* kSeparator = "\\";
#else
constexpr const char* kLogFolder = "../logs";
constexpr const char* kSeparator = "/";
#endif
constexpr const char* kMarkerFile = "debug-nu.txt";

bool canOpenForReading(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  std::fclose(file);
  return true;
}

bool markerPresent() {
  return canOpenForReading(kMarkerFile) || canOpenForReading(std::string(kLogFolder) + kSeparator + kMarkerFile);
}

std::string logFileName(const std::string& stamp) { return "NativeUtils-" + stamp + ".log"; }

std::string logFilePathNow() {
  std::string path = logFileName(logFileStampNow());
  // With the log folder present the path becomes "../logs/NativeUtils-<stamp>.log" (backslashes on
  // Windows); without it, the bare name lands in the current folder.
  if (isFolder(kLogFolder)) path = std::string(kLogFolder) + kSeparator + path;
  return path;
}

// Runs once per state, with the first message.
void decide(DebugLogState& state) {
  if (!markerPresent()) return;
  const std::string path = logFilePathNow();
  state.stream = std::fopen(path.c_str(), "a+");
  if (!state.stream) {
    std::fprintf(state.console, "[NativeUtils][Common] Unable to open file to log to (%s)\n", path.c_str());
    std::fflush(state.console);
    return;
  }
  state.fileLogging = true;
}

} // namespace

DebugLogState::~DebugLogState() {
  if (stream) std::fclose(stream);
}

std::string debugLogFileNameFor(int64_t epochSeconds, int milliseconds) {
  return logFileName(logFileStamp(epochSeconds, milliseconds));
}

void debugLogV(DebugLogState& state, const char* format, va_list args) {
  va_list forFile;
  // One vfprintf uses up a va_list, so the file write needs its own copy.
  va_copy(forFile, args);
  std::vfprintf(state.console, format, args);
  std::fflush(state.console);

  // Runs after the console write, so even the first message reaches the console before any marker
  // is looked for.
  std::call_once(state.firstMessage, decide, std::ref(state));
  if (state.fileLogging) {
    std::vfprintf(state.stream, format, forFile);
    std::fflush(state.stream);
  }
  va_end(forFile);
}

void debugLogTo(DebugLogState& state, const char* format, ...) {
  va_list args;
  va_start(args, format);
  debugLogV(state, format, args);
  va_end(args);
}

void debugLog(const char* format, ...) {
  // Never destroyed: the library's own threads may still log while the process ends.
  static DebugLogState* const processState = new DebugLogState;
  va_list args;
  va_start(args, format);
  debugLogV(*processState, format, args);
  va_end(args);
}
