#include "open_handles.h"

namespace {

// Handle values are multiples of 4 from 4 up; a test process has a few hundred at most.
constexpr uintptr_t kLastHandleValue = 0x4000;

} // namespace

std::vector<HANDLE> openHandles() {
  std::vector<HANDLE> handles;
  for (uintptr_t value = 4; value <= kLastHandleValue; value += 4) {
    const HANDLE handle = reinterpret_cast<HANDLE>(value);
    DWORD flags = 0;
    if (GetHandleInformation(handle, &flags)) handles.push_back(handle);
  }
  return handles;
}
