// Desktop names as Windows compares them: without regard to letter case.
#pragma once

#include <string>

bool sameDesktopName(const std::string& a, const std::string& b);
