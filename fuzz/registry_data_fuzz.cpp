// libFuzzer target: arbitrary registry data of any type read back as the texts the Java side gets.
// Values are written by other programs: whatever their type and size, the readers stay inside them.
#include <cstdint>
#include <string>
#include <vector>

#include "registry/registry_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint32_t type = data[0] % 13; // the system's types 0 to 11, and one it does not have
  // An exact-size copy, so that the address sanitizer sees any read past the end.
  const std::vector<unsigned char> value(data + 1, data + size);
  registryListedDataText(type, value.data(), value.size());
  registryReadDataText(type, value.data(), value.size());
  registryStoredText(value.data(), value.size());
  const std::string text(value.begin(), value.end());
  registryNumberFromText(text.c_str());
  return 0;
}
