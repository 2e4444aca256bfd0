// The launch properties: the run's property block with the launch's own entries, written to a file
// whose path becomes the application's first argument.
#pragma once

#include <cstdint>
#include <string>

#include "bundle/property_block.h"

constexpr size_t kLaunchPropertyHeadroom = 200000;

// A copy of the run's block with room for the launch's entries.
PropertyBlock copyForLaunch(const PropertyBlock& given);

// app dir \ "unrestricted" \ "KXLaunchProperties-<ms>-<entries>": the milliseconds since 1970 cut to
// 32 bits and the number of entries the app dir lists now ("." and ".." included).
std::string launchPropertiesPath(const std::string& appDir, uint32_t milliseconds);
std::string launchPropertiesPath(const std::string& appDir); // at the current time

// The block up to, not including, its final two NUL bytes. False when the file cannot be created or
// written completely.
bool writeLaunchPropertiesFile(const std::string& path, const PropertyBlock& block);
