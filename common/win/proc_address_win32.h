// Looking up a function that not every Windows version exports, typed as the caller expects it.
#pragma once

#include <windows.h>

template <typename Function> Function procAddress(HMODULE module, const char* name) {
  // Through void*: FARPROC's own type says nothing about the function's real signature.
  return module ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name))) : nullptr;
}
