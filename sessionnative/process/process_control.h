// The library's own process and the windows of the desktop, for the Java side.
#pragma once

#include <cstdint>
#include <string>

// Whether Windows itself is 32-bit: false in the 64-bit build; in the 32-bit build true unless the
// process runs under WOW64.
bool windowsIs32Bit();
uint32_t currentProcessId();

enum class PriorityClass { AboveNormal, Normal };
// processId -1, or the current process's id, means the current process. False (with a log line) when
// the process cannot be opened or its class cannot be set.
bool setProcessPriority(int32_t processId, PriorityClass priority);

// The environment variable's value; "" when it is not set or longer than 32999 characters.
std::string environmentValue(const char* name);

// The first top-level window with exactly this title put in the topmost band; false when there is
// none (a null title matches no window).
bool putWindowOnTop(const char* title);
// Flashes the window's caption and taskbar button count times. False, with a log line, when no
// top-level window has the title (a null title included); true once the flash was requested.
bool flashWindow(const char* title, int32_t count);
