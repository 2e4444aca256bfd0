// Rows of 32-bit ints kept in native memory for the Java side: up to 1000 rows, each of its own
// length. Every row number, column, count, offset and size is checked against what was allocated
// (and against the Java array for the scanline copies), in 64-bit arithmetic, so no value from Java
// can reach memory outside a row.
#pragma once

#include <cstdint>

constexpr int32_t kLogicalArrayRows = 1000;

struct LogicalArray {
  int32_t* rows[kLogicalArrayRows] = {};
  int32_t lengths[kLogicalArrayRows] = {}; // elements allocated for the row; 0 when it has none
};

// The process's array, made on first use of nativeSetup; null before.
LogicalArray* logicalArray();
LogicalArray* setUpLogicalArray();

// A missing row gets size elements (not cleared); a shorter row grows to size keeping its elements; a
// longer one stays. A failed allocation leaves a missing row empty and a shorter row as it was.
void logicalArraySetSize(LogicalArray& array, int32_t row, int32_t size);
void logicalArrayRelease(LogicalArray& array, int32_t row);
void logicalArrayBlank(LogicalArray& array, int32_t row);
void logicalArraySet(LogicalArray& array, int32_t row, int32_t col, int32_t value);
int32_t logicalArrayGet(const LogicalArray& array, int32_t row, int32_t col); // 0 outside the row
void logicalArrayFree(LogicalArray& array);

// A run to copy between a row and a Java int array: count elements from row column col and from
// array index arrayOffset. count is 0 when nothing may be copied.
struct ScanlineRun {
  int32_t col = 0;
  int32_t arrayOffset = 0;
  int32_t count = 0;
};

// Row to Java: a run that goes past the row's end is cut short at it; a run that does not fit the
// Java array copies nothing.
ScanlineRun scanlineRunToJava(const LogicalArray& array, int32_t row, int32_t col, int32_t count, int32_t arrayOffset,
                              int32_t arrayLength);
// Java to row: a run must fit the row and the Java array whole, or nothing is copied.
ScanlineRun scanlineRunFromJava(const LogicalArray& array, int32_t row, int32_t col, int32_t count, int32_t arrayOffset,
                                int32_t arrayLength);
// The row's storage at col (valid for run.count elements), or null when the run is empty.
int32_t* logicalArrayRowAt(const LogicalArray& array, int32_t row, int32_t col);
