// The display and policy toggles through the real registry: every case saves the values it touches
// and puts them back, and checks that switching back leaves exactly what the machine had.
#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "session_exports.h"
#include "wine_process.h"

namespace {

constexpr const char* kPolicies = "Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\System";
constexpr const char* kDesktop = "Control Panel\\Desktop";
constexpr const char* kVideoMap = "HARDWARE\\DEVICEMAP\\VIDEO";

struct RawValue {
  DWORD type = 0;
  std::vector<BYTE> data;
  bool operator==(const RawValue& other) const { return type == other.type && data == other.data; }
};

// gtest calls this to print a RawValue in a failure message. REG_DWORD data shows as a number and
// short text data as characters.
void PrintTo(const RawValue& value, std::ostream* out) {
  *out << "type " << value.type << ", " << value.data.size() << " bytes";
  if (value.type == REG_DWORD && value.data.size() == 4)
    *out << ": " << *reinterpret_cast<const DWORD*>(value.data.data());
  if (value.type != REG_DWORD && value.data.size() < 100)
    *out << ": " << std::string(value.data.begin(), value.data.end());
}

std::optional<RawValue> readValue(HKEY root, const char* path, const char* name) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, path, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return std::nullopt;
  RawValue value;
  DWORD size = 0;
  // The first query asks only for the size. A missing key or value makes the result nullopt.
  LONG result = RegQueryValueExA(key, name, nullptr, &value.type, nullptr, &size);
  value.data.resize(size);
  if (result == ERROR_SUCCESS) result = RegQueryValueExA(key, name, nullptr, &value.type, value.data.data(), &size);
  RegCloseKey(key);
  if (result != ERROR_SUCCESS) return std::nullopt;
  // The second query may report fewer bytes than the first, so the buffer is trimmed to what was
  // read.
  value.data.resize(size);
  return value;
}

// Writes the value, or deletes it for nullopt; creates the key when needed.
void writeValue(HKEY root, const char* path, const char* name, const std::optional<RawValue>& value) {
  HKEY key = nullptr;
  // An ASSERT inside a void helper only returns from this helper. The calling test goes on and
  // records a failure.
  ASSERT_EQ(RegCreateKeyExA(root, path, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr), ERROR_SUCCESS) << path;
  if (value)
    RegSetValueExA(key, name, 0, value->type, value->data.data(), static_cast<DWORD>(value->data.size()));
  else
    RegDeleteValueA(key, name);
  RegCloseKey(key);
}

std::optional<RawValue> dword(std::optional<DWORD> number) {
  if (!number) return std::nullopt;
  RawValue value{REG_DWORD, std::vector<BYTE>(4)};
  // Copies the DWORD's bytes in the machine's own order, the same layout a REG_DWORD read returns.
  memcpy(value.data.data(), &*number, 4);
  return value;
}

std::optional<RawValue> text(const std::string& s, DWORD type = REG_SZ) {
  // The terminator is included, as string values are stored with it, so comparisons against
  // readValue match byte for byte.
  return RawValue{type, std::vector<BYTE>(s.c_str(), s.c_str() + s.size() + 1)};
}

// Values put back as they were when the object goes.
class SavedValues {
public:
  void save(HKEY root, const std::string& path, const std::string& name) {
    // A value that is absent is saved as nullopt, so putting it back deletes it.
    saved_.push_back({root, path, name, readValue(root, path.c_str(), name.c_str())});
  }
  ~SavedValues() {
    // Reverse order makes the earliest saved copy of a value the last one written back, so the
    // machine's first state wins.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it)
      writeValue(it->root, it->path.c_str(), it->name.c_str(), it->value);
  }

private:
  struct Saved {
    HKEY root;
    std::string path, name;
    std::optional<RawValue> value;
  };
  std::vector<Saved> saved_;
};

using Toggle = void(JNICALL*)(JNIEnv*, jclass);

class Toggles : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(library.loaded()); }
  void call(const char* toggle) {
    const auto function = library.nativeUtils<void>(toggle);
    ASSERT_TRUE(function) << toggle;
    // These toggles ignore the environment and the class, so both are passed as null.
    function(nullptr, nullptr);
  }

  const SessionLibrary library{windowsPathOf(KX_SESSION_DLL)};
  // Declared after library, so it is destroyed first and the registry is put back while the
  // library is still loaded.
  SavedValues saved;
};

} // namespace

TEST_F(Toggles, ConsentPromptPoliciesComeBackAsTheMachineHadThem) {
  const char* names[] = {"ConsentPromptBehaviorAdmin", "ConsentPromptBehaviorUser",
                         "ConsentPromptBehaviorAdmin.Original", "ConsentPromptBehaviorUser.Original"};
  // The ".Original" names are saved too, so any left behind by the library are put back as they
  // were.
  for (const char* name : names) saved.save(HKEY_LOCAL_MACHINE, kPolicies, name);
  struct Case {
    const char* name;
    std::optional<DWORD> admin, user;
  };
  for (const Case& c : {Case{"Windows defaults", 5, 3}, Case{"always prompt", 2, 0}, Case{"unset", {}, {}}}) {
    SCOPED_TRACE(c.name);
    writeValue(HKEY_LOCAL_MACHINE, kPolicies, names[0], dword(c.admin));
    writeValue(HKEY_LOCAL_MACHINE, kPolicies, names[1], dword(c.user));
    call("setUacToInsecureDesktop");
    EXPECT_EQ(readValue(HKEY_LOCAL_MACHINE, kPolicies, names[0]), dword(0));
    EXPECT_EQ(readValue(HKEY_LOCAL_MACHINE, kPolicies, names[1]), dword(0));
    // A second switch must keep the first originals, which the restore below checks.
    call("setUacToInsecureDesktop");
    call("setUacToSecureDesktop");
    EXPECT_EQ(readValue(HKEY_LOCAL_MACHINE, kPolicies, names[0]), dword(c.admin));
    EXPECT_EQ(readValue(HKEY_LOCAL_MACHINE, kPolicies, names[1]), dword(c.user));
    // Switching back removes the stored originals.
    EXPECT_EQ(readValue(HKEY_LOCAL_MACHINE, kPolicies, names[2]), std::nullopt);
    EXPECT_EQ(readValue(HKEY_LOCAL_MACHINE, kPolicies, names[3]), std::nullopt);
    call("setUacToSecureDesktop"); // nothing stored: nothing written
    EXPECT_EQ(readValue(HKEY_LOCAL_MACHINE, kPolicies, names[0]), dword(c.admin));
  }
}

TEST_F(Toggles, TheWallpaperNameComesBackExactly) {
  saved.save(HKEY_CURRENT_USER, kDesktop, "Wallpaper");
  struct Case {
    const char* name;
    std::optional<RawValue> value;
  };
  for (const Case& c : {Case{"a picture", text("C:\\no such folder\\picture.bmp")}, Case{"none", text("")},
                        Case{"expandable", text("%SystemRoot%\\no such picture.bmp", REG_EXPAND_SZ)}}) {
    SCOPED_TRACE(c.name);
    writeValue(HKEY_CURRENT_USER, kDesktop, "Wallpaper", c.value);
    call("switchWallpaperOff");
    // The data includes its terminator, so this constructor stops at the end of the name.
    const std::string name(reinterpret_cast<const char*>(c.value->data.data()));
    // The prefix is added and the value type, including REG_EXPAND_SZ, stays the same.
    EXPECT_EQ(readValue(HKEY_CURRENT_USER, kDesktop, "Wallpaper"), text("DELETEME_" + name, c.value->type));
    call("switchWallpaperOff");
    // A second switch-off must not add the prefix again.
    EXPECT_EQ(readValue(HKEY_CURRENT_USER, kDesktop, "Wallpaper"), text("DELETEME_" + name, c.value->type));
    call("switchWallpaperOn");
    EXPECT_EQ(readValue(HKEY_CURRENT_USER, kDesktop, "Wallpaper"), c.value);
    // A second switch-on finds no prefix and leaves the value alone.
    call("switchWallpaperOn");
    EXPECT_EQ(readValue(HKEY_CURRENT_USER, kDesktop, "Wallpaper"), c.value);
  }
}

TEST_F(Toggles, AWallpaperNameTooLongForThePrefixIsLeftAlone) {
  saved.save(HKEY_CURRENT_USER, kDesktop, "Wallpaper");
  for (const size_t length : {9990u, 9995u}) {
    SCOPED_TRACE(length);
    // The whole name is length characters long: "C:\" plus length - 3 letters.
    const std::optional<RawValue> value = text("C:\\" + std::string(length - 3, 'p'));
    writeValue(HKEY_CURRENT_USER, kDesktop, "Wallpaper", value);
    call("switchWallpaperOff");
    const std::optional<RawValue> after = readValue(HKEY_CURRENT_USER, kDesktop, "Wallpaper");
    // 9995 characters would need 10005 bytes with prefix and terminator, so that value is left
    // unchanged.
    if (length == 9990u) // prefix, name and terminator fill the 10000 bytes exactly
      EXPECT_EQ(after, text("DELETEME_C:\\" + std::string(length - 3, 'p')));
    else
      EXPECT_EQ(after, value);
    call("switchWallpaperOn");
    // Either way, switching on gives back the exact original name.
    EXPECT_EQ(readValue(HKEY_CURRENT_USER, kDesktop, "Wallpaper"), value);
  }
}

// The video device map pointed at test keys: 0000 with a level, 0001 without, 0003 with level 0,
// 0002 missing. Wine rewrites the map (and its own video keys) whenever display settings are
// applied, so the map is pointed at the test keys again before each call.
TEST_F(Toggles, AccelerationLevelsAreStoredBeforeTheyChangeAndPutBack) {
  // The process id keeps the test keys apart from those of other runs.
  const std::string root = "Software\\KxSessionToggleTest" + std::to_string(GetCurrentProcessId());
  const std::string base = root + "\\Video\\000";
  saved.save(HKEY_LOCAL_MACHINE, kVideoMap, "\\Device\\Video0");
  const auto callOnTestKeys = [&](const char* toggle, const std::string& device) {
    // The map is rewritten before each call because Wine may have replaced it since the last one.
    writeValue(HKEY_LOCAL_MACHINE, kVideoMap, "\\Device\\Video0", text("\\Registry\\Machine\\" + device));
    call(toggle);
  };
  // Index 2 is never written, so key 0002 does not exist. Index 1 writes a deletion, which creates
  // key 0001 without a level.
  const std::optional<DWORD> levels[] = {2, std::nullopt, std::nullopt, 0};
  // Appends one digit, so key(0) ends in "\Video\0000".
  const auto key = [&](int i) { return base + char('0' + i); };
  for (int i : {0, 1, 3}) writeValue(HKEY_LOCAL_MACHINE, key(i).c_str(), "Acceleration.Level", dword(levels[i]));
  const auto value = [&](int i, const char* name) { return readValue(HKEY_LOCAL_MACHINE, key(i).c_str(), name); };

  // The second disable puts the stored level back first, so the level stored is still the machine's.
  for (int round = 0; round < 2; ++round) {
    callOnTestKeys("disableHardwareAcceleration", key(0));
    for (int i : {0, 1, 3}) {
      SCOPED_TRACE(i);
      EXPECT_EQ(value(i, "Acceleration.Level"), dword(5));
      // The key without a level stores 99 as its original.
      EXPECT_EQ(value(i, "Acceleration.Level.Original"), dword(levels[i].value_or(99)));
    }
  }
  EXPECT_FALSE(value(2, "Acceleration.Level").has_value());
  for (int round = 0; round < 2; ++round) {
    callOnTestKeys("restoreHardwareAcceleration", key(0));
    for (int i : {0, 1, 3}) {
      SCOPED_TRACE(i);
      EXPECT_EQ(value(i, "Acceleration.Level"), dword(levels[i]));
      EXPECT_EQ(value(i, "Acceleration.Level.Original"), std::nullopt);
    }
  }

  // A device value that does not end in "000" and one character names no key.
  callOnTestKeys("disableHardwareAcceleration", key(0) + "\\");
  // After the restores above, the level is still 2, so the malformed device value changed nothing.
  EXPECT_EQ(value(0, "Acceleration.Level"), dword(2));
  // Removes every test key. SavedValues puts the device map back.
  RegDeleteTreeA(HKEY_LOCAL_MACHINE, root.c_str());
}

TEST_F(Toggles, PickingUpAWallpaperAcceptsANullName) {
  using Pickup = void(JNICALL*)(JNIEnv*, jclass, jint, jstring);
  // 16 bytes on the 32-bit stack: four bytes each for the environment, the class, the jint and the
  // jstring.
  const auto pickup = library.nativeUtils<Pickup>("pickupWallpaperChange", 16);
  ASSERT_TRUE(pickup);
  jnihost::Host host;
  pickup(host.env(), nullptr, 0, nullptr);
  // A null name must leave nothing acquired through the host environment.
  EXPECT_TRUE(host.outstandingAcquisitions().empty());
}
