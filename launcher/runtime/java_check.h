// The major product version of a runtime's java.exe, from its version resource.
#pragma once

#include <string>

// "8" for a product version 8.0.x.y; "0" when the file has no readable version resource.
std::string JavaCheck(const std::string& javaExePath);
