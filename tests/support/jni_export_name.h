// The name under which a JNI library of this program's width exports a stdcall function: plain in
// 64-bit builds, "_name@<argument bytes>" in 32-bit builds.
#pragma once

#include <string>

inline std::string jniExportName(const std::string& name, int argumentBytes) {
  return sizeof(void*) == 4 ? "_" + name + "@" + std::to_string(argumentBytes) : name;
}
