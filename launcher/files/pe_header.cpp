/*
 * Finds a file's PE header through the DOS header and reads its machine and library flag without
 * loading the file. Every seek and read is checked, and any failure gives -1 or none.
 */
#include "files/pe_header.h"

#include <cstring>

#include "bundle/marker_search.h"
#include "files/file_open.h"

namespace {

constexpr int64_t kPeHeaderPointerOffset = 0x3C;
constexpr int64_t kCharacteristicsOffset = 18; // within the file header
constexpr uint16_t kImageFileDll = 0x2000;

uint32_t littleEndian(const unsigned char* bytes, int count) {
  uint32_t value = 0;
  // Builds the value from the highest-addressed byte down, so the bytes 4C 01 give 0x014C.
  for (int i = count - 1; i >= 0; --i) value = value << 8 | bytes[i];
  return value;
}

} // namespace

int64_t peSignatureEnd(std::FILE* file) {
  unsigned char dos[2] = {0};
  unsigned char pointer[4] = {0};
  if (!seekFileTo(file, 0) || std::fread(dos, 1, 2, file) != 2 || dos[0] != 'M' || dos[1] != 'Z') return -1;
  if (!seekFileTo(file, kPeHeaderPointerOffset) || std::fread(pointer, 1, 4, file) != 4) return -1;
  // The four bytes at 0x3C hold the header's file offset; any value is accepted here, and only the
  // signature check below rejects a wrong one.
  const int64_t header = littleEndian(pointer, 4);
  char signature[4] = {0};
  if (!seekFileTo(file, header) || std::fread(signature, 1, 4, file) != 4) return -1;
  if (std::memcmp(signature, "PE\0\0", 4) != 0) return -1;
  return header + 4;
}

std::optional<PeImageKind> readPeImageKind(const std::string& path) {
  std::FILE* file = openFile(path, "rb");
  if (!file) return std::nullopt;
  const int64_t header = peSignatureEnd(file);
  unsigned char fileHeader[20] = {0};
  const bool read = header >= 0 && seekFileTo(file, header) && std::fread(fileHeader, 1, 20, file) == 20;
  std::fclose(file);
  if (!read) return std::nullopt;
  PeImageKind kind;
  kind.machine = static_cast<uint16_t>(littleEndian(fileHeader, 2));
  // The machine is the file header's first two bytes; the DLL bit is tested in the characteristics
  // field.
  kind.library = (littleEndian(fileHeader + kCharacteristicsOffset, 2) & kImageFileDll) != 0;
  return kind;
}
