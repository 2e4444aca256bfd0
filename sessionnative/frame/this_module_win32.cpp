/*
 * Finds the module holding this code without taking a reference, so nothing needs freeing.
 */
#include "frame/this_module_win32.h"

HMODULE thisModule() {
  HMODULE module = nullptr;
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<const char*>(&thisModule), &module);
  return module;
}
