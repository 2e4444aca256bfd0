// The Windows application user model identifier of the launcher's process, so the taskbar groups the
// launcher with the application it starts.
#pragma once

#include <string>

// Sets the process's explicit identifier when the system offers the call; no result.
void setApplicationId(const std::string& identifier);
