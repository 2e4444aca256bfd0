/*
 * Reads NUL-terminated fields from an open file, either as text or as a number.
 */
#include "files/file_fields.h"

#include "bundle/text_fields.h"

std::string readFileField(std::FILE* file, int32_t capacity) {
  std::string text;
  // A capacity of 40 allows 39 bytes; a capacity of 1 or less reads nothing and prints the warning
  // at once.
  const size_t limit = capacity > 0 ? static_cast<size_t>(capacity - 1) : 0;
  while (text.size() < limit) {
    const int c = std::fgetc(file);
    if (c == EOF || c == '\0') return text;
    text.push_back(static_cast<char>(c));
  }
  std::printf("***WARNING - STRING TOO LONG FOR ALLOC %d>%d! (READSTRING) [%s]\n", capacity - 1, capacity,
              text.c_str());
  std::fflush(stdout);
  return text;
}

int32_t readFileNumber(std::FILE* file) { return atolRule(readFileField(file, kNumberFieldCapacity).c_str()); }
