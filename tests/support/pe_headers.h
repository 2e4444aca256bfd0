// The headers of a program file alone: enough for a check that reads them, never loadable.
#pragma once

#include <cstdint>
#include <string>

#include "files/pe_header.h" // kPeMachineI386, kPeMachineAmd64

inline std::string peHeaderBytes(uint16_t machine, bool library) {
  std::string bytes(0x40 + 24, '\0');
  bytes[0] = 'M';
  bytes[1] = 'Z';
  bytes[0x3C] = 0x40;
  bytes.replace(0x40, 4, std::string("PE\0\0", 4));
  bytes[0x44] = static_cast<char>(machine & 0xFF);
  bytes[0x45] = static_cast<char>(machine >> 8);
  bytes[0x40 + 4 + 19] = library ? 0x20 : 0x00; // IMAGE_FILE_DLL in the high byte of the characteristics
  return bytes;
}
