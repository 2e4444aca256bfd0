// The bundle's own splash picture replacing the one the installed application brings, when the
// bundle allows it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Writes picture to targetPath when canOverrideSplash is exactly "1" and there is a picture.
void writeSplashOverride(const std::string& canOverrideSplash, const std::optional<std::vector<uint8_t>>& picture,
                         const std::string& targetPath);
