// Shared folder resolution against a stand-in system, versioned folder names and PickFolder.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "captured_console.h"
#include "files/folder_listing.h"
#include "locations/path_join.h"
#include "locations/shared_folder.h"
#include "locations/versioned_folders.h"
#include "temp_folder.h"

namespace {

// The stand-in system's state for one case.
struct FakeSystem {
  // Drives resolveSharedFolder, fallbackSharedFolder, the versioned-name helpers and PickFolder.
  // The shared-folder tests replace the system with fakeLocations, whose lambdas read the
  // FakeSystem that the global current points to. Each case must set current before calling and
  // keep that FakeSystem alive through the call. The versioned-folder and PickFolder tests use
  // real temporary folders, because counts and tie order come from the real folder listing. This
  // field holds the environment variables; a name that is missing reads as unset.
  std::map<std::string, std::string> environment;
  // The system's major version. nullopt stands for a version that can't be told, which the cases
  // treat differently from both 5 and 10.
  std::optional<int> major = 10;
  // What the short-form lookup returns for any path; nullopt means there is no short form.
  std::optional<std::string> shortForm;
  std::string user = "bob";
  // The accessibility answer for every path. false sends the resolution to the fallback.
  bool accessible = true;
};
// Global so that the capture-free lambdas can reach the current case's state.
FakeSystem* current = nullptr;

// The lambdas fill the LocationSystem hooks in its member order: environment lookup, major
// version, short form, user name, accessibility, and a last hook that answers true for any path.
LocationSystem fakeLocations() {
  return LocationSystem{
      [](const char* name) -> std::optional<std::string> {
        const auto it = current->environment.find(name);
        if (it == current->environment.end()) return std::nullopt;
        return it->second;
      },
      [] { return current->major; },
      [](const std::string&) { return current->shortForm; },
      [] { return current->user; },
      [](const std::string&) { return current->accessible; },
      [](const std::string&) { return true; },
  };
}

TEST(SharedFolder, EveryBranchOfTheResolution) {
  const std::map<std::string, std::string> env = {{"APPDATA", "C:\\Users\\bob\\AppData\\Roaming"},
                                                  {"LOCALAPPDATA", "C:\\Users\\bob\\AppData\\Local"},
                                                  {"USERPROFILE", "C:\\Users\\bob"},
                                                  {"ALLUSERSPROFILE", "C:\\ProgramData"},
                                                  {"PROGRAMDATA", "C:\\PD"}};
  struct Case {
    const char* what;
    std::string installType;
    FakeSystem system;
    std::optional<std::string> expected;
  };
  // with() copies the shared environment and applies the changes: the value "<unset>" removes a
  // variable, and any other value replaces it.
  auto with = [&](std::map<std::string, std::string> changes, std::optional<int> major = 10,
                  std::optional<std::string> shortForm = std::nullopt, bool accessible = true) {
    FakeSystem s;
    s.environment = env;
    for (const auto& [k, v] : changes) {
      if (v == "<unset>") {
        s.environment.erase(k);
      } else {
        s.environment[k] = v;
      }
    }
    s.major = major;
    s.shortForm = shortForm;
    s.accessible = accessible;
    return s;
  };
  // FNV-1a of "bob" is 0x..., printed as the magnitude of its signed value.
  const std::string fallback =
      "C:\\ProgramData\\KXUser-" + std::to_string(std::abs(int64_t(int32_t(fnv1aLogged("bob"))))) + "-bob";
  // Example branches: perm_all takes PROGRAMDATA at major 10, but ALLUSERSPROFILE\Application Data
  // at 5 or when the version is unknown. A UNC APPDATA moves to LOCALAPPDATA, or to
  // USERPROFILE\Local Settings\Application Data at 5, and is kept as it is when the version is
  // unknown.
  const Case cases[] = {
      {"all users on Vista and later", "perm_all", with({}), "C:\\PD"},
      {"all users before Vista", "perm_all", with({}, 5), "C:\\ProgramData\\Application Data"},
      {"all users, version unknown", "perm_all", with({}, std::nullopt), "C:\\ProgramData\\Application Data"},
      {"all users without PROGRAMDATA", "perm_all", with({{"PROGRAMDATA", "<unset>"}}), std::nullopt},
      {"per user, local APPDATA", "perm_user", with({}), "C:\\Users\\bob\\AppData\\Roaming"},
      {"temporary is per user too", "temp_user", with({}), "C:\\Users\\bob\\AppData\\Roaming"},
      {"roaming APPDATA on a share", "perm_user", with({{"APPDATA", "\\\\server\\share\\bob"}}),
       "C:\\Users\\bob\\AppData\\Local"},
      {"roaming before Vista", "perm_user", with({{"APPDATA", "\\\\server\\share\\bob"}}, 5),
       "C:\\Users\\bob\\Local Settings\\Application Data"},
      {"roaming, version unknown", "perm_user", with({{"APPDATA", "\\\\server\\share\\bob"}}, std::nullopt),
       "\\\\server\\share\\bob"},
      {"non-ASCII path takes the short form", "perm_user", with({{"APPDATA", "C:\\B\xf6"}}, 10, "C:\\BF~1"),
       "C:\\BF~1"},
      {"'!' path takes the short form", "perm_user", with({{"APPDATA", "C:\\a!b"}}, 10, "C:\\AB~1"), "C:\\AB~1"},
      {"'!' path without a short form falls back", "perm_user", with({{"APPDATA", "C:\\a!b"}}), fallback},
      {"unwritable folder falls back", "perm_user", with({}, 10, "C:\\X~1", false), fallback},
      {"missing APPDATA falls back", "perm_user", with({{"APPDATA", "<unset>"}}), fallback},
      {"no fallback variable either", "perm_user", with({{"APPDATA", "<unset>"}, {"ALLUSERSPROFILE", "<unset>"}}),
       std::nullopt},
  };
  CapturedConsole console;
  for (const Case& c : cases) {
    FakeSystem system = c.system;
    // current points at a copy local to the loop body, so it is reset on each pass before the call
    // reads it.
    current = &system;
    EXPECT_EQ(resolveSharedFolder(c.installType, fakeLocations()), c.expected) << c.what;
  }
}

TEST(SharedFolder, FallbackHashesTheRawNameAndCleansTheFolderName) {
  FakeSystem system;
  system.environment = {{"ALLUSERSPROFILE", "C:\\All"}};
  // A user name with a non-ASCII byte shows that the hash takes the raw bytes while the folder
  // name replaces that byte with '_'.
  system.user = "J\xf6rg";
  current = &system;
  CapturedConsole console;
  // FNV-1a 32 of the four bytes 4a f6 72 67, computed by hand from the standard constants.
  uint32_t h = 2166136261u;
  for (unsigned char b : std::string("J\xf6rg")) h = (h ^ b) * 16777619u;
  // The hash is read as signed, and its magnitude is taken through int64_t so that even the most
  // negative value has a positive form.
  const int32_t s = static_cast<int32_t>(h);
  EXPECT_EQ(fallbackSharedFolder(fakeLocations()),
            "C:\\All\\KXUser-" + std::to_string(s < 0 ? -int64_t(s) : s) + "-J_rg");
  EXPECT_NE(console.text().find("[1] -10 "), std::string::npos); // 0xf6 logged as a signed byte
}

TEST(VersionedFolders, NamesAndVersions) {
  // The result puts a fixed Ommel- before the given name: name Ommel and version 12 give
  // Ommel-Ommel-12-complete.
  EXPECT_EQ(versionedFolderName("C:\\m", "Ommel", "12"), "C:\\m\\Ommel-Ommel-12-complete");
  // The middle number counts the master's listed entries. A master that doesn't exist lists none
  // and gives 0.
  EXPECT_EQ(temporaryFolderName("C:\\does-not-exist", 1700000000), "C:\\does-not-exist\\OmmelTemp-1700000000-0-app");
  // folderVersion reads the third dash-separated field. A name without the part after the version
  // gives -1, and an empty field or a field of zeros gives 0.
  const std::pair<const char*, int32_t> versions[] = {{"Ommel-Ommel-700-complete", 700},
                                                      {"Ommel-Ommel-700", -1},
                                                      {"Ommel-Ommel-700-anything", 700},
                                                      {"a-b--c", 0},
                                                      {"Ommel-J-00000000000-complete", 0}};
  for (const auto& [name, version] : versions) EXPECT_EQ(folderVersion(name), version) << name;
}

// Two stages ask for their names in the same second, before either folder exists; a third finds a
// folder of its would-be name left behind.
TEST(VersionedFolders, TemporaryNamesAreUniqueWithinARun) {
  TempFolder t;
  std::filesystem::create_directory(t.path() / "Ommel-Ommel-700-complete");
  const std::string master = t.launcherPath();
  // The master lists three entries, so the first call gets 3. The second call in the same second
  // gets 4, though nothing was created in between.
  EXPECT_EQ(temporaryFolderName(master, 1700000000), joinPath(master, "OmmelTemp-1700000000-3-app"));
  EXPECT_EQ(temporaryFolderName(master, 1700000000), joinPath(master, "OmmelTemp-1700000000-4-app"));
  std::filesystem::create_directory(t.path() / "OmmelTemp-1700000001-4-app"); // now 4 entries
  // The expected 5 passes both the new entry count and the name that the left-behind folder
  // already holds.
  EXPECT_EQ(temporaryFolderName(master, 1700000001), joinPath(master, "OmmelTemp-1700000001-5-app"));
}

TEST(PickFolder, ChoosesTheNewestMatchingFolder) {
  struct Case {
    std::vector<std::string> folders;
    std::optional<std::string> expected;
  };
  // The highest version wins among names whose second dash field is exactly Ommel: 700 beats 91
  // numerically, and a name lacking its final part loses to version 5. Names with Ommels, Omme or
  // a .plugin ending find no match.
  const Case cases[] = {
      {{"Ommel-Ommel-700-complete", "Ommel-Ommel-91-complete"}, "Ommel-Ommel-700-complete"},
      {{"Ommel-Ommel-700", "Ommel-Ommel-5-x"}, "Ommel-Ommel-5-x"},
      {{"Ommel-Ommel-9-x.plugin", "Ommel-Ommels-9-x", "Ommel-Omme-9-x"}, std::nullopt},
      {{"X-Ommel-00000000000-complete"}, "X-Ommel-00000000000-complete"},
      {{"a-Ommel-3-x", "b-Ommel-3-x"}, "a-Ommel-3-x"}, // ties keep the first listed
      {{}, std::nullopt},
  };
  CapturedConsole console;
  for (const Case& c : cases) {
    TempFolder master;
    for (const std::string& f : c.folders) std::filesystem::create_directory(master.path() / f);
    // Listing order is the file system's; ties are decided in that order.
    if (c.folders.size() == 2 && c.folders[0] == "a-Ommel-3-x") {
      const auto listed = listFolder(master.launcherPath());
      for (const std::string& name : *listed) {
        if (name == "a-Ommel-3-x" || name == "b-Ommel-3-x") {
          EXPECT_EQ(PickFolder(master.launcherPath(), "Ommel"), name);
          break;
        }
      }
      continue;
    }
    EXPECT_EQ(PickFolder(master.launcherPath(), "Ommel"), c.expected);
  }
  // A master that can't be listed gives nullopt.
  EXPECT_EQ(PickFolder("/no/such/master", "Ommel"), std::nullopt);
}

} // namespace
