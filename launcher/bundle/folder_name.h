// Names from the bundle and the master folder that become parts of folder names: the application
// name ("Ommel-" NAME, the master folder) and the runtime name ("Ommel-" NAME "-" VERSION
// "-complete").
#pragma once

#include <cstddef>
#include <string>

constexpr size_t kMaxFolderNameLength = 100;

// 1 to 100 characters of A-Z, a-z, 0-9, '.', '_' and space, neither beginning nor ending with a dot
// or a space. So no separator or ".." can lead out of the master folder, no "-" can split a
// versioned name in the wrong place, and Windows trims nothing from the folder it names.
bool isSafeFolderName(const std::string& name);

// Logs a starred line saying that the bundle's value of field cannot name a folder, and ends the
// run with exit code 1.
[[noreturn]] void endOnUnsafeFolderName(const char* field, const std::string& name);
