// Move-only owners of Win32 handles: a kernel handle, a loaded module. Closing keeps the thread's last
// error, so a report after a failed call still shows the caller's error.
#pragma once

#include <windows.h>

template <typename Handle, BOOL(WINAPI* Close)(Handle)> class OwnedHandle {
public:
  OwnedHandle() = default;
  explicit OwnedHandle(Handle handle) : handle_(handle) {}
  ~OwnedHandle() { reset(); }
  OwnedHandle(OwnedHandle&& other) noexcept : handle_(other.release()) {}
  OwnedHandle& operator=(OwnedHandle&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;

  Handle get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }

  [[nodiscard]] Handle release() {
    Handle handle = handle_;
    handle_ = nullptr;
    return handle;
  }

  void reset(Handle handle = nullptr) {
    if (handle_) {
      const DWORD error = GetLastError();
      Close(handle_);
      SetLastError(error);
    }
    handle_ = handle;
  }

private:
  Handle handle_ = nullptr;
};

using OwnedKernelHandle = OwnedHandle<HANDLE, CloseHandle>; // process, thread, event: null is empty
using OwnedModule = OwnedHandle<HMODULE, FreeLibrary>;
