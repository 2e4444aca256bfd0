// The names an archive may give its entries: paths that stay inside the destination folder.
#pragma once

#include <string>

// For a name whose separators are already backslashes: false for an empty name, an absolute path
// ("\..."), a UNC prefix ("\\..."), any ":" (drive letters and alternate data streams), any
// control character (line breaks included), any component made of dots and spaces only ("..", and
// forms Windows trims to it such as ". ." or "..."), and any component that names a device (CON,
// PRN, AUX, NUL, CONIN$, CONOUT$, COM0-9, LPT0-9, any case, with or without an extension).
// Everything else is a path below the destination.
bool isSafeEntryName(const std::string& name);

// "/" to "\", as every entry name is used.
std::string entryNameWithBackslashes(std::string name);

// text with every control character written as \xNN, for log lines that quote untrusted text.
std::string printableText(const std::string& text);
