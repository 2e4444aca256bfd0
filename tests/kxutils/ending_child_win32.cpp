// A process for terminateProcess to end: `kxutils_ending_child <mode> <ready event handle> <file>`.
// It writes a line to <file> through a buffered stream that only an orderly exit flushes, so the
// file shows whether the process ran its own shutdown or was cut off. Then it signals the inherited
// event and waits for ever. Mode "hold-loader-lock" first takes the loader lock and keeps it, so an
// orderly exit (which needs that lock) can never finish.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using LdrLockLoaderLockFunction = LONG(NTAPI*)(ULONG flags, ULONG* state, ULONG_PTR* cookie);

bool holdLoaderLock() {
  const auto lock = reinterpret_cast<LdrLockLoaderLockFunction>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "LdrLockLoaderLock")));
  ULONG_PTR cookie = 0;
  return lock && lock(0, nullptr, &cookie) >= 0;
}

} // namespace

int main(int argc, char** argv) {
  if (argc < 4) return 2;
  const HANDLE ready = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(std::strtoull(argv[2], nullptr, 10)));
  std::FILE* record = std::fopen(argv[3], "wb");
  if (!record) return 3;
  static char buffer[4096];
  std::setvbuf(record, buffer, _IOFBF, sizeof buffer);
  std::fputs("shut down in order\n", record);
  if (std::strcmp(argv[1], "hold-loader-lock") == 0 && !holdLoaderLock()) return 4;
  if (!SetEvent(ready)) return 5;
  for (;;) Sleep(INFINITE);
}
