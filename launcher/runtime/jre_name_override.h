// The runtime name the application may switch for later runs by writing KXApps\JreNameOverride.
#pragma once

#include <string>

// The name to use: the file's text, unless the file is missing, empty, holds exactly "-" or holds a
// name that cannot name a folder (isSafeFolderName).
std::string applyJreNameOverride(const std::string& masterFolder, const std::string& jreName);
