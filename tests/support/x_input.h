// Real (not injected) input, made by the X server for the Wine windows under the pointer with
// `xdotool` (a Linux program, started from the Windows test through Wine).
#pragma once

#include <string>

// Runs `xdotool <arguments>` and waits for it; false when it could not run or failed.
bool xdotool(const std::string& arguments);
