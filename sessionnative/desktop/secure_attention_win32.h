// The secure attention sequence the old way: Ctrl+Alt+Del posted as a hot key to the windows of the
// Winlogon desktop, from a short-lived thread of its own (a thread that owns windows cannot change
// its desktop).
#pragma once

#include <windows.h>

constexpr const char* kWinlogonDesktop = "Winlogon";

// Starts the thread that posts the hot key on the named desktop; its handle (the caller closes it),
// or null when it could not start. When the desktop cannot be opened or entered, nothing is posted:
// the hot key must never reach the user's own applications.
HANDLE startSecureAttention(const char* winlogonDesktop);
