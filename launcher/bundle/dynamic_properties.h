// The dynamic properties of the Params area: recorded in the property block, and the few keys the
// launcher acts on itself.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bundle/property_block.h"
#include "stream/ring_buffer.h"

constexpr int32_t kPropertyNameCapacity = 1024;
constexpr int32_t kPropertyValueCapacity = 200000;

// Far above any real Params area: a count above the first, or pairs whose names and values (with
// their NULs) add up to more than the second, end the run.
constexpr int32_t kMaxDynamicProperties = 1000;
constexpr size_t kMaxParamsBytes = 1048576;

struct DynamicSettings {
  bool silent = false;
  bool autotest = false;
  bool forceSpawn = false;
  int splashBuffer = 0;
  std::optional<std::string> updateUrl;
  std::string jreName;
  std::optional<std::string> windowsAppId;
  std::optional<std::vector<uint8_t>> splashImage; // decoded picture; none when absent or undecodable
};

// Reads the count and the pairs (a missing count reads as -1, a missing field ends the pair loop),
// logs and records each pair and applies its key. Pairs are recorded only while the block keeps
// kStaticPropertiesRoom free; one that does not fit is still applied. A field over its capacity or
// an area over the limits above ends the process.
void readDynamicProperties(RingBuffer* stream, PropertyBlock& block, DynamicSettings& settings);

// The effect of one pair on the settings (with its log lines).
void applyDynamicProperty(const std::string& name, const std::string& value, DynamicSettings& settings);
