/*
 * Packs the body, its argument and a counted reference to this library into a heap record that the
 * new thread takes over. The thread copies and frees the record, runs the body and drops the
 * reference as it exits.
 */
#include "frame/library_thread_win32.h"

#include <new>

namespace {

struct ThreadStart {
  DWORD (*body)(void*);
  void* argument;
  HMODULE library;
};

DWORD WINAPI runLibraryThread(void* parameter) {
  // Copied out before the delete, since the record belongs to this thread from here on.
  const ThreadStart start = *static_cast<ThreadStart*>(parameter);
  delete static_cast<ThreadStart*>(parameter);
  const DWORD result = start.body(start.argument);
  // Dropping the last reference unloads the library, so the thread must not return into it.
  FreeLibraryAndExitThread(start.library, result);
}

HMODULE thisLibrary() {
  HMODULE module = nullptr;
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<const char*>(&runLibraryThread), &module);
  return module;
}

} // namespace

HANDLE startLibraryThread(DWORD (*body)(void* argument), void* argument) {
  HMODULE library = thisLibrary();
  if (!library) return nullptr;
  auto* start = new (std::nothrow) ThreadStart{body, argument, library};
  HANDLE thread = start ? CreateThread(nullptr, 0, runLibraryThread, start, 0, nullptr) : nullptr;
  // The thread never took over the record or the reference, so both are given back here.
  if (!thread) {
    delete start;
    FreeLibrary(library);
  }
  return thread;
}
