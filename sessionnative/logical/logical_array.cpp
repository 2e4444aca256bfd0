#include "logical/logical_array.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

namespace {

// The process's array. Never freed: rows may be used until the process ends.
LogicalArray* processArray = nullptr;

bool validRow(int32_t row) { return row >= 0 && row < kLogicalArrayRows; }

int32_t rowLength(const LogicalArray& array, int32_t row) { return validRow(row) ? array.lengths[row] : 0; }

// Bytes for count ints, or 0 when that many cannot be addressed on this platform.
std::size_t rowBytes(int32_t count) {
  if (count <= 0) return 0;
  const uint64_t bytes = static_cast<uint64_t>(count) * sizeof(int32_t);
  return bytes > std::numeric_limits<std::size_t>::max() ? 0 : static_cast<std::size_t>(bytes);
}

// [first, first + count) inside [0, length), in 64-bit arithmetic so no sum can wrap.
bool inside(int64_t first, int64_t count, int64_t length) { return first >= 0 && count > 0 && first + count <= length; }

} // namespace

LogicalArray* logicalArray() { return processArray; }

LogicalArray* setUpLogicalArray() {
  if (!processArray) processArray = new (std::nothrow) LogicalArray();
  return processArray;
}

void logicalArraySetSize(LogicalArray& array, int32_t row, int32_t size) {
  if (!validRow(row) || size <= array.lengths[row]) return;
  const std::size_t bytes = rowBytes(size);
  if (bytes == 0) return;
  // realloc keeps the old row when it fails, so a refused growth loses nothing.
  auto* grown = static_cast<int32_t*>(std::realloc(array.rows[row], bytes));
  if (!grown) return;
  array.rows[row] = grown;
  array.lengths[row] = size;
}

void logicalArrayRelease(LogicalArray& array, int32_t row) {
  if (!validRow(row)) return;
  std::free(array.rows[row]);
  array.rows[row] = nullptr;
  array.lengths[row] = 0;
}

void logicalArrayBlank(LogicalArray& array, int32_t row) {
  if (rowLength(array, row) == 0) return;
  std::memset(array.rows[row], 0, rowBytes(array.lengths[row]));
}

void logicalArraySet(LogicalArray& array, int32_t row, int32_t col, int32_t value) {
  if (inside(col, 1, rowLength(array, row))) array.rows[row][col] = value;
}

int32_t logicalArrayGet(const LogicalArray& array, int32_t row, int32_t col) {
  return inside(col, 1, rowLength(array, row)) ? array.rows[row][col] : 0;
}

void logicalArrayFree(LogicalArray& array) {
  for (int32_t row = 0; row < kLogicalArrayRows; ++row) logicalArrayRelease(array, row);
}

ScanlineRun scanlineRunToJava(const LogicalArray& array, int32_t row, int32_t col, int32_t count, int32_t arrayOffset,
                              int32_t arrayLength) {
  const int64_t length = rowLength(array, row);
  int64_t n = count;
  if (static_cast<int64_t>(col) + n > length) n = length - col;
  if (!inside(col, n, length) || !inside(arrayOffset, n, arrayLength)) return {};
  return {col, arrayOffset, static_cast<int32_t>(n)};
}

ScanlineRun scanlineRunFromJava(const LogicalArray& array, int32_t row, int32_t col, int32_t count, int32_t arrayOffset,
                                int32_t arrayLength) {
  if (!inside(col, count, rowLength(array, row)) || !inside(arrayOffset, count, arrayLength)) return {};
  return {col, arrayOffset, count};
}

int32_t* logicalArrayRowAt(const LogicalArray& array, int32_t row, int32_t col) {
  return inside(col, 1, rowLength(array, row)) ? array.rows[row] + col : nullptr;
}
