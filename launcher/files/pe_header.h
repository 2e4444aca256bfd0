// Reading the headers of a Windows program or library file without loading it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

// The offset right after the "PE\0\0" signature that the DOS header points to, or -1.
int64_t peSignatureEnd(std::FILE* file);

constexpr uint16_t kPeMachineI386 = 0x014C;
constexpr uint16_t kPeMachineAmd64 = 0x8664;

struct PeImageKind {
  uint16_t machine = 0;
  bool library = false; // the file header marks a DLL
};

// None when the file cannot be read or has no valid PE header.
std::optional<PeImageKind> readPeImageKind(const std::string& path);
