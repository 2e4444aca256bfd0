// The library's debug log. Every message goes to standard output; it also goes to a file for the
// life of the process when the marker "debug-nu.txt" lies in the current folder or in ..\logs at
// the first message: NativeUtils-<local time>-<ms>.log in ..\logs when that folder exists, else in
// the current folder.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>

#if defined(__GNUC__)
#define KX_DEBUG_LOG_PRINTF(fmt, args) __attribute__((format(gnu_printf, fmt, args)))
#else
#define KX_DEBUG_LOG_PRINTF(fmt, args)
#endif

// The log switch and stream. The marker is looked for, and the file opened, exactly once even when
// several threads log their first message at the same moment; afterwards each message is one
// formatted write, so lines of different threads never mix inside a line.
struct DebugLogState {
  DebugLogState() = default;
  ~DebugLogState();
  DebugLogState(const DebugLogState&) = delete;
  DebugLogState& operator=(const DebugLogState&) = delete;

  std::once_flag firstMessage;
  bool fileLogging = false;
  std::FILE* stream = nullptr;
  std::FILE* console = stdout;
};

void debugLog(const char* format, ...) KX_DEBUG_LOG_PRINTF(1, 2);

// The same on a state of the caller's own (tests start from a fresh, undecided state).
void debugLogTo(DebugLogState& state, const char* format, ...) KX_DEBUG_LOG_PRINTF(2, 3);
void debugLogV(DebugLogState& state, const char* format, va_list args);

// "NativeUtils-%Y-%m-%d-%H-%M-%S-%03d.log" in local time.
std::string debugLogFileNameFor(int64_t epochSeconds, int milliseconds);
