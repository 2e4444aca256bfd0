// Reading the NUL-terminated fields of the launcher's small data files (the launch file, the file of
// last successful options, the runtime name override), which are read straight from an open file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// Takes bytes up to a NUL byte or the end of the file, at most capacity - 1 of them. A longer field
// prints a warning on standard output and stops there, leaving its rest in the file; the end of the
// file gives what was read so far (an empty text when nothing was left).
std::string readFileField(std::FILE* file, int32_t capacity);

// A field of capacity 40 converted by the atol rule; an exhausted file reads as 0.
int32_t readFileNumber(std::FILE* file);
