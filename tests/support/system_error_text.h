// The system's text for an error code as the libraries quote it (neutral language, default
// sublanguage), with its CR LF turned into LF; empty when the system has none.
#pragma once

#include <string>

std::string systemErrorText(unsigned long code);
