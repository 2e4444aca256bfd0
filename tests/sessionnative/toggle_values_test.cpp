// The toggles' registry logic over a key held in memory: what is stored before a value changes, what
// is put back, and that a value is never changed when its original could not be stored.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <string>

#include "toggles/toggle_values.h"

namespace {

// Error 5 is the number that shows up in logged text such as "RegSetValueEx 5".
constexpr long kNotFound = 2;
constexpr long kAccessDenied = 5;

// A registry key's DWORD values; writes of the names in refused fail.
struct MemoryKey {
  std::map<std::string, uint32_t> values;
  std::set<std::string> refused;
  std::vector<std::string> errors;

  // The lambdas capture this, so the returned accessors must not be used after the MemoryKey is
  // gone.
  DwordValues access() {
    DwordValues key;
    key.read = [this](const char* name, uint32_t& value) -> long {
      const auto found = values.find(name);
      if (found == values.end()) return kNotFound;
      value = found->second;
      return 0;
    };
    key.write = [this](const char* name, uint32_t value) -> long {
      if (refused.count(name)) return kAccessDenied;
      values[name] = value;
      return 0;
    };
    key.remove = [this](const char* name) -> long {
      if (refused.count(name)) return kAccessDenied;
      // Removing an absent name reports not found, which lets restoring tell a missing value apart
      // from a removed one.
      return values.erase(name) ? 0 : kNotFound;
    };
    key.logError = [this](const char* operation, long error) {
      errors.push_back(std::string(operation) + " " + std::to_string(error));
    };
    return key;
  }
};

// A nullopt leaves its name out of the map entirely, so the "unset" cases check that absent values
// come back absent rather than as zero.
std::map<std::string, uint32_t> uac(std::optional<uint32_t> admin, std::optional<uint32_t> user) {
  std::map<std::string, uint32_t> values;
  if (admin) values["ConsentPromptBehaviorAdmin"] = *admin;
  if (user) values["ConsentPromptBehaviorUser"] = *user;
  return values;
}

} // namespace

TEST(WallpaperName, ThePrefixIsAddedOnceAndRemovedAgain) {
  struct Case {
    std::string value;
    WallpaperOff off;
    std::string prefixed;
  };
  // A name that already carries the full prefix reports AlreadyOff and is not checked further.
  // "DELETEM" is only part of the prefix, so it gets the prefix like any other name.
  for (const Case& c :
       {Case{"C:\\pic.bmp", WallpaperOff::Prefixed, "DELETEME_C:\\pic.bmp"},
        Case{"", WallpaperOff::Prefixed, "DELETEME_"}, Case{"DELETEME_C:\\pic.bmp", WallpaperOff::AlreadyOff, ""},
        Case{"DELETEME_", WallpaperOff::AlreadyOff, ""}, Case{"DELETEM", WallpaperOff::Prefixed, "DELETEME_DELETEM"}}) {
    SCOPED_TRACE(c.value);
    std::string prefixed;
    EXPECT_EQ(wallpaperSwitchedOff(c.value, prefixed), c.off);
    if (c.off != WallpaperOff::Prefixed) continue;
    EXPECT_EQ(prefixed, c.prefixed);
    EXPECT_EQ(wallpaperSwitchedOn(prefixed), c.value);
  }
  // A name without the prefix has nothing to switch back on.
  EXPECT_EQ(wallpaperSwitchedOn("C:\\pic.bmp"), std::nullopt);
}

TEST(WallpaperName, ANameThatCannotTakeThePrefixInTheBufferIsLeftAlone) {
  std::string prefixed;
  // 9990 characters, plus the 9-character prefix and a terminator, fill 10000 bytes exactly. One
  // more character makes 10001, so tooLong is refused.
  const std::string fits(kWallpaperBufferBytes - 10, 'a'); // prefix, name and terminator: 10000 bytes
  EXPECT_EQ(wallpaperSwitchedOff(fits, prefixed), WallpaperOff::Prefixed);
  EXPECT_EQ(prefixed.size() + 1, kWallpaperBufferBytes);
  const std::string tooLong(kWallpaperBufferBytes - 9, 'a');
  EXPECT_EQ(wallpaperSwitchedOff(tooLong, prefixed), WallpaperOff::TooLong);
}

TEST(VideoSettingsKeys, TheDeviceValueNamesTenSiblingKeys) {
  // The part after the machine root ends in 0000, so the ten keys run from 0000 to 0009 under the
  // same parent.
  const auto keys = videoSettingsKeys("\\Registry\\Machine\\System\\Video\\{ab}\\0000");
  ASSERT_EQ(keys.size(), 10u);
  EXPECT_EQ(keys.front(), "System\\Video\\{ab}\\0000");
  EXPECT_EQ(keys.back(), "System\\Video\\{ab}\\0009");
  // These values have no trailing 000 and one character, or nothing before the number, so none of
  // them names a key.
  for (const char* value : {"\\Registry\\Machine\\System\\Video\\{ab}\\0010", "\\Registry\\Machine\\",
                            "\\Registry\\Machine\\0000", "", "\\Registry\\Machine\\X\\0100"}) {
    SCOPED_TRACE(value);
    EXPECT_TRUE(videoSettingsKeys(value).empty());
  }
}

TEST(AccelerationLevel, DisablingStoresTheLevelAndRestoringPutsItBack) {
  struct Case {
    const char* name;
    std::optional<uint32_t> level;
  };
  for (const Case& c : {Case{"level 2", 2u}, Case{"level 0", 0u}, Case{"no level", std::nullopt}}) {
    SCOPED_TRACE(c.name);
    MemoryKey key;
    if (c.level) key.values["Acceleration.Level"] = *c.level;
    const auto before = key.values;
    // Disabling writes level 5 and stores the old level under ".Original". A missing level is
    // stored as 99.
    disableAccelerationInKey(key.access());
    EXPECT_EQ(key.values["Acceleration.Level"], 5u);
    EXPECT_EQ(key.values["Acceleration.Level.Original"], c.level.value_or(99));
    restoreAccelerationInKey(key.access());
    // Restoring from 99 removes the level again, so the "no level" case ends with an empty map.
    EXPECT_EQ(key.values, before);
    restoreAccelerationInKey(key.access()); // nothing stored: nothing changes
    EXPECT_EQ(key.values, before);
  }
}

TEST(AccelerationLevel, TheLevelStaysWhenItsOriginalCannotBeStoredOrPutBack) {
  MemoryKey key;
  key.values["Acceleration.Level"] = 3;
  key.refused = {"Acceleration.Level.Original"};
  disableAccelerationInKey(key.access());
  // The original could not be written, so the level is never changed to 5 and the refused write is
  // logged once.
  EXPECT_EQ(key.values, (std::map<std::string, uint32_t>{{"Acceleration.Level", 3}}));
  EXPECT_EQ(key.errors, (std::vector<std::string>{"RegSetValueEx 5"}));

  // A stored level that cannot be put back is kept for a later attempt.
  key.refused = {"Acceleration.Level"};
  key.values["Acceleration.Level.Original"] = 3;
  key.values["Acceleration.Level"] = 5;
  // The level cannot be written, so ".Original" must survive for the next restore.
  restoreAccelerationInKey(key.access());
  EXPECT_EQ(key.values["Acceleration.Level.Original"], 3u);
  key.refused.clear();
  restoreAccelerationInKey(key.access());
  // Once the write succeeds, the level is back at 3 and ".Original" is removed.
  EXPECT_EQ(key.values, (std::map<std::string, uint32_t>{{"Acceleration.Level", 3}}));
}

TEST(UacPolicies, SwitchingBackRestoresTheMachinesOwnValues) {
  struct Case {
    const char* name;
    std::optional<uint32_t> admin, user;
  };
  for (const Case& c : {Case{"defaults", 5u, 3u}, Case{"prompt always", 2u, 1u}, Case{"never prompt", 0u, 0u},
                        Case{"unset", std::nullopt, std::nullopt}, Case{"admin only", 1u, std::nullopt}}) {
    SCOPED_TRACE(c.name);
    MemoryKey key;
    key.values = uac(c.admin, c.user);
    storeAndClearUacPolicies(key.access());
    // Both policies are set to 0 even when they were absent before.
    EXPECT_EQ(key.values["ConsentPromptBehaviorAdmin"], 0u);
    EXPECT_EQ(key.values["ConsentPromptBehaviorUser"], 0u);
    // A second store must not overwrite the stored originals with the 0s just written.
    storeAndClearUacPolicies(key.access()); // a second switch keeps the first originals
    restoreUacPolicies(key.access());
    EXPECT_EQ(key.values, uac(c.admin, c.user));
  }
}

TEST(UacPolicies, NothingStoredOrNothingStorableChangesNothing) {
  MemoryKey key;
  key.values = uac(5u, 3u);
  // With no ".Original" values present, restore writes nothing, not even defaults.
  restoreUacPolicies(key.access());
  EXPECT_EQ(key.values, uac(5u, 3u)) << "no fixed values in place of the machine's own";

  key.refused = {"ConsentPromptBehaviorAdmin.Original"};
  storeAndClearUacPolicies(key.access());
  EXPECT_EQ(key.values["ConsentPromptBehaviorAdmin"], 5u) << "a value whose original was not stored stays";
  // Each value is handled on its own: the user value's original was stored, so only that value is
  // cleared.
  EXPECT_EQ(key.values["ConsentPromptBehaviorUser"], 0u);
  restoreUacPolicies(key.access());
  // The admin value was never changed, so restoring the user value alone gives back the machine's
  // pair.
  EXPECT_EQ(key.values, uac(5u, 3u));
}
