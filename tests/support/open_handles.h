// The handles this process has open, found by asking about every value a handle of ours can have.
// Wine's GetProcessHandleCount answers 0, so counting these is how a test sees a handle leak.
#pragma once

#include <windows.h>

#include <vector>

std::vector<HANDLE> openHandles();
