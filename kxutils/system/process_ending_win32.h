// Ending another process the way it would end itself: a thread of its own calls ExitProcess, so its
// libraries see a normal shutdown. A target that does not end within the limit, or whose width is not
// ours (the exit routine's address is only valid in a process of our width), is terminated instead.
#pragma once

#include <windows.h>

// Exit code the ended process reports, whichever way it ended.
constexpr DWORD kEndedProcessExitCode = 99;

// How long terminateProcess gives a target to run its own shutdown.
constexpr DWORD kOrderlyExitLimitMs = 5000;

// True once the process has ended. False, with the thread's last error set, when it could not be
// opened (or had ended already: ERROR_PROCESS_ABORTED) or would not end.
bool endProcess(DWORD processId, DWORD orderlyExitLimitMs);
