#include "frame/trace_log.h"

#include <functional>

#include "log/log_file_stamp.h"

namespace {

// Relative to the current folder; the library never creates the logs folder.
#if defined(_WIN32)
constexpr const char* kLogFolder = "..\\logs\\";
#else
constexpr const char* kLogFolder = "../logs/";
#endif
constexpr const char* kMarkerFile = "debug-kx.txt";

std::string traceFilePathNow() { return std::string(kLogFolder) + "OmmelUtils-" + logFileStampNow() + ".log"; }

void testMarker(TraceState& state) {
  if (std::FILE* marker = std::fopen(kMarkerFile, "r")) {
    std::fclose(marker);
    state.enabled = true;
  }
}

} // namespace

TraceState::~TraceState() {
  if (stream) std::fclose(stream);
}

std::string traceFileNameFor(int64_t epochSeconds, int milliseconds) {
  return "OmmelUtils-" + logFileStamp(epochSeconds, milliseconds) + ".log";
}

void traceLogV(TraceState& state, const char* tag, const char* format, va_list args) {
  std::call_once(state.markerTested, testMarker, std::ref(state));
  if (!state.enabled) return;

  std::lock_guard<std::mutex> entry(state.entryLock);
  if (!state.stream) {
    state.stream = std::fopen(traceFilePathNow().c_str(), "a+");
    if (!state.stream) {
      std::fputs("Unable to open file!\n", state.console);
      std::fflush(state.console);
      return;
    }
  }
  std::fprintf(state.stream, "(%s) ", tag);
  std::vfprintf(state.stream, format, args);
  std::fflush(state.stream);
  std::fputs("\n", state.stream);
  std::fflush(state.stream);
}

void traceLogTo(TraceState& state, const char* tag, const char* format, ...) {
  va_list args;
  va_start(args, format);
  traceLogV(state, tag, format, args);
  va_end(args);
}

void traceLog(const char* tag, const char* format, ...) {
  // Never destroyed: threads of the library may still trace while the process ends.
  static TraceState* const processState = new TraceState;
  va_list args;
  va_start(args, format);
  traceLogV(*processState, tag, format, args);
  va_end(args);
}
