// The calling thread's last system error, in words, through the debug log.
#pragma once

// "[NativeScreenUtil] <operation> failed with error <code>: <system text>" (the text brings its
// own line break; it is empty when the system has none for the code).
void logLastError(const char* operation);
