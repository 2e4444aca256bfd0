// Newer Windows functions, looked up by name at run time so the library loads on older systems.
#pragma once

#include <windows.h>

// Owns a module reference taken with LoadLibraryA.
class LoadedModule {
public:
  explicit LoadedModule(const char* name) : module_(LoadLibraryA(name)) {}
  ~LoadedModule() {
    if (module_) FreeLibrary(module_);
  }
  LoadedModule(const LoadedModule&) = delete;
  LoadedModule& operator=(const LoadedModule&) = delete;

  HMODULE get() const { return module_; }

  // The named function as type F, or nullptr when the module or the function is missing.
  template <typename F> F function(const char* name) const {
    return module_ ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module_, name))) : nullptr;
  }

private:
  HMODULE module_;
};

// A function of a system module that stays loaded for the life of the process ("user32" in a
// process with windows); nullptr when it is missing.
template <typename F> F systemFunction(const char* module, const char* name) {
  static_assert(sizeof(F) == sizeof(void*), "F must be a function pointer type");
  HMODULE handle = GetModuleHandleA(module);
  // A reference taken here is kept on purpose: the function is used for the rest of the process.
  if (!handle) handle = LoadLibraryA(module);
  return handle ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(handle, name))) : nullptr;
}
