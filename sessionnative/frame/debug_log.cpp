#include "frame/debug_log.h"

#include <chrono>
#include <ctime>
#include <functional>

#include "frame/folder_query.h"

namespace {

#if defined(_WIN32)
constexpr const char* kLogFolder = "..\\logs";
constexpr const char* kSeparator = "\\";
#else
constexpr const char* kLogFolder = "../logs";
constexpr const char* kSeparator = "/";
#endif
constexpr const char* kMarkerFile = "debug-nu.txt";

bool localTimeOf(std::time_t seconds, std::tm& out) {
#if defined(_WIN32)
  return localtime_s(&out, &seconds) == 0;
#else
  return localtime_r(&seconds, &out) != nullptr;
#endif
}

bool canOpenForReading(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  std::fclose(file);
  return true;
}

bool markerPresent() {
  return canOpenForReading(kMarkerFile) || canOpenForReading(std::string(kLogFolder) + kSeparator + kMarkerFile);
}

std::string logFilePathNow() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
  std::string path = debugLogFileNameFor(milliseconds / 1000, static_cast<int>(milliseconds % 1000));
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
  std::tm local{};
  char stamp[1024] = "";
  if (localTimeOf(static_cast<std::time_t>(epochSeconds), local))
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d-%H-%M-%S", &local);
  char withMilliseconds[1100];
  std::snprintf(withMilliseconds, sizeof withMilliseconds, "%s-%03d", stamp, milliseconds);
  return std::string("NativeUtils-") + withMilliseconds + ".log";
}

void debugLogV(DebugLogState& state, const char* format, va_list args) {
  va_list forFile;
  va_copy(forFile, args);
  std::vfprintf(state.console, format, args);
  std::fflush(state.console);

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
