#include "system/process_ending_win32.h"

#include "win/owned_handle_win32.h"
#include "win/proc_address_win32.h"

namespace {

using IsWow64ProcessFunction = BOOL(WINAPI*)(HANDLE, BOOL*);

// How long a terminated process may take to go; TerminateProcess only starts its end.
constexpr DWORD kTerminationLimitMs = 10000;

enum class Width { Ours, Other, Unknown };

// Windows without IsWow64Process has only one width.
Width widthOf(HANDLE process) {
  const auto isWow64Process = procAddress<IsWow64ProcessFunction>(GetModuleHandleA("kernel32"), "IsWow64Process");
  if (!isWow64Process) return Width::Ours;
  BOOL ourWow64 = FALSE, targetWow64 = FALSE;
  if (!isWow64Process(GetCurrentProcess(), &ourWow64) || !isWow64Process(process, &targetWow64)) return Width::Unknown;
  return ourWow64 == targetWow64 ? Width::Ours : Width::Other;
}

// Starts ExitProcess(99) on a thread of the target; true when the thread runs.
bool startRemoteExit(HANDLE process) {
  const auto exitProcess = procAddress<LPTHREAD_START_ROUTINE>(GetModuleHandleA("Kernel32"), "ExitProcess");
  if (!exitProcess) return false;
  const OwnedKernelHandle thread(
      CreateRemoteThread(process, nullptr, 0, exitProcess,
                         reinterpret_cast<void*>(static_cast<uintptr_t>(kEndedProcessExitCode)), 0, nullptr));
  return static_cast<bool>(thread);
}

bool endedWithin(HANDLE process, DWORD limitMs) { return WaitForSingleObject(process, limitMs) == WAIT_OBJECT_0; }

} // namespace

bool endProcess(DWORD processId, DWORD orderlyExitLimitMs) {
  // Not inheritable: a child this process starts meanwhile must not keep the target's handle.
  const OwnedKernelHandle process(OpenProcess(PROCESS_ALL_ACCESS, FALSE, processId));
  DWORD exitCode = 0;
  if (!process || !GetExitCodeProcess(process.get(), &exitCode) || exitCode != STILL_ACTIVE) {
    SetLastError(ERROR_PROCESS_ABORTED);
    return false;
  }
  if (widthOf(process.get()) == Width::Ours && startRemoteExit(process.get()) &&
      endedWithin(process.get(), orderlyExitLimitMs))
    return true;
  // Stuck in its shutdown (a lock its exit needs is held for good, say), or of the other width.
  if (!TerminateProcess(process.get(), kEndedProcessExitCode) && WaitForSingleObject(process.get(), 0) != WAIT_OBJECT_0)
    return false;
  if (endedWithin(process.get(), kTerminationLimitMs)) return true;
  SetLastError(WAIT_TIMEOUT);
  return false;
}
