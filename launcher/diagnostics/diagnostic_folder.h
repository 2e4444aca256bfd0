// Where the unpacking diagnostics put what they unpack: a fresh folder inside the temporary folder
// of the user running them, so that a run never mixes with (or, when it refuses an archive, empties)
// anything that was there before.
#pragma once

#include <optional>
#include <string>

// The user's temporary folder, without a trailing backslash; none when the system names none.
std::optional<std::string> userTemporaryFolder();

// Creates the user's temporary folder when it is missing, and a new empty folder inside it. Prints
// why when either cannot be made.
std::optional<std::string> makeDiagnosticFolder();
