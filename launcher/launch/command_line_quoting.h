// Building a Windows command line that the Microsoft C runtime splits back into exactly the texts it
// was made from.
#pragma once

#include <optional>
#include <string>
#include <vector>

// The text in double quotes: backslashes before a quote and at the end are doubled and every quote
// is escaped, so a text ending in a backslash cannot swallow its closing quote.
std::string quoteArgument(const std::string& text);

constexpr size_t kSpawnerCommandLineCapacity = 50000;

// Every text quoted and followed by one space. None when the line, with its terminating NUL, would not
// fit capacity bytes.
std::optional<std::string> joinCommandLine(const std::vector<std::string>& texts,
                                           size_t capacity = kSpawnerCommandLineCapacity);
