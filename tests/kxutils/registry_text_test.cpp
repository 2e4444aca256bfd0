// Registry names and the text forms of registry data.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "registry/registry_names.h"
#include "registry/registry_text.h"

// Each root has a long and a short spelling, and both must match exactly: lowercase, a trailing
// space, a prefix of a long name and the empty string all give RegistryRoot::None.
TEST(RegistryNames, RootsAreMatchedWholeAndCaseSensitively) {
  const std::vector<std::pair<std::string, RegistryRoot>> cases = {{"HKEY_CLASSES_ROOT", RegistryRoot::ClassesRoot},
                                                                   {"HKCR", RegistryRoot::ClassesRoot},
                                                                   {"HKEY_CURRENT_CONFIG", RegistryRoot::CurrentConfig},
                                                                   {"HKCC", RegistryRoot::CurrentConfig},
                                                                   {"HKEY_CURRENT_USER", RegistryRoot::CurrentUser},
                                                                   {"HKCU", RegistryRoot::CurrentUser},
                                                                   {"HKEY_LOCAL_MACHINE", RegistryRoot::LocalMachine},
                                                                   {"HKLM", RegistryRoot::LocalMachine},
                                                                   {"HKEY_USERS", RegistryRoot::Users},
                                                                   {"HKU", RegistryRoot::Users},
                                                                   {"hklm", RegistryRoot::None},
                                                                   {"HKLM ", RegistryRoot::None},
                                                                   {"HKEY_LOCAL", RegistryRoot::None},
                                                                   {"", RegistryRoot::None}};
  // The name is streamed into the failure message, so a failing case shows which spelling it was.
  for (const auto& [name, root] : cases) EXPECT_EQ(registryRootNamed(name), root) << name;
}

// The _LE spellings share the plain number, and REG_DWORD_BE has its own number, 5. REG_NONE, a
// lowercase name and the empty string all give zero, so zero cannot tell REG_NONE apart from an
// unknown name.
TEST(RegistryNames, TypeNamesGiveTheirNumbersAndAnythingElseZero) {
  const std::vector<std::pair<std::string, uint32_t>> cases = {{"REG_DWORD", 4},
                                                               {"REG_DWORD_LE", 4},
                                                               {"REG_DWORD_BE", 5},
                                                               {"REG_QWORD", 11},
                                                               {"REG_QWORD_LE", 11},
                                                               {"REG_EXPAND_SZ", 2},
                                                               {"REG_SZ", 1},
                                                               {"REG_BINARY", 3},
                                                               {"REG_LINK", 6},
                                                               {"REG_MULTI_SZ", 7},
                                                               {"reg_sz", 0},
                                                               {"REG_NONE", 0},
                                                               {"", 0}};
  for (const auto& [name, type] : cases) EXPECT_EQ(registryTypeNamed(name), type) << name;
}

// Leading spaces and a sign are accepted, and reading stops at the first non-digit. For "0x10" the
// 0 is read and the x ends it, giving 0. Values outside 32 bits clamp to INT32_MAX or INT32_MIN
// rather than wrapping, so "4294967295" gives INT32_MAX, not -1.
TEST(RegistryText, NumbersAreReadLikeStrtolOfA32BitLong) {
  const std::vector<std::pair<std::string, int32_t>> cases = {{"12abc", 12},
                                                              {"abc", 0},
                                                              {"", 0},
                                                              {"  -7", -7},
                                                              {"+5", 5},
                                                              {"0x10", 0},
                                                              {"-1", -1},
                                                              {"2147483647", INT32_MAX},
                                                              {"2147483648", INT32_MAX},
                                                              {"4294967295", INT32_MAX},
                                                              {"99999999999999999999999", INT32_MAX},
                                                              {"-2147483648", INT32_MIN},
                                                              {"-99999999999", INT32_MIN}};
  // The function takes a C string, hence c_str().
  for (const auto& [text, number] : cases) EXPECT_EQ(registryNumberFromText(text.c_str()), number) << text;
}

namespace {
// This takes ints so that case lists can mix character literals and hex bytes. Each value is
// narrowed to unsigned char, and the lists keep every value within 0..255.
std::vector<unsigned char> bytes(std::initializer_list<int> values) {
  std::vector<unsigned char> out;
  for (int v : values) out.push_back(static_cast<unsigned char>(v));
  return out;
}
} // namespace

TEST(RegistryText, DataTextStopsAtTheTerminatorOrTheReportedSize) {
  // listed is what registryListedDataText must return, and read is what registryReadDataText must
  // return for the same bytes.
  struct Case {
    uint32_t type;
    std::vector<unsigned char> data;
    std::string listed;
    std::string read;
  };
  // Types 1 and 2 stop at the first zero byte or at the size. Types 4 and 11 are little-endian
  // numbers: {0x34, 0x12} is 0x1234 = 4660. The eight bytes 1,0,0,0,1,0,0,0 are 0x100000001 =
  // 4294967297, whose low 32 bits are 1. Types 3, 7 and 5 give empty text from both functions,
  // even though 0,0,0,1 could be read big-endian.
  const std::vector<Case> cases = {
      {1, bytes({'a', 'b', 'c'}), "abc", "abc"},       // stored without its terminator
      {1, bytes({'a', 'b', 0, 'x', 'y'}), "ab", "ab"}, // bytes after the terminator
      {2, bytes({'%', 'P', '%', 0}), "%P%", "%P%"},    // never expanded
      {1, {}, "", ""},                                 // empty data
      {4, bytes({0xff, 0xff, 0xff, 0xff}), "-1", "-1"},
      {4, bytes({0x0c, 0, 0, 0}), "12", "12"},
      {4, bytes({0x34, 0x12}), "4660", "4660"},                 // short number, zero-padded
      {11, bytes({1, 0, 0, 0, 1, 0, 0, 0}), "1", "4294967297"}, // listing shows the low 32 bits
      {11, bytes({0xfe, 0xff, 0xff, 0xff}), "-2", "-2"},        // four bytes, as regSet stores
      {11, bytes({0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}), "-1", "-1"},
      {3, bytes({1, 2, 3}), "", ""},
      {7, bytes({'a', 0, 'b', 0, 0}), "", ""},
      {5, bytes({0, 0, 0, 1}), "", ""},
  };
  // Both functions get the same buffer and size. For the empty case data() may be null, with a
  // size of zero.
  for (const Case& c : cases) {
    EXPECT_EQ(registryListedDataText(c.type, c.data.data(), c.data.size()), c.listed) << c.type;
    EXPECT_EQ(registryReadDataText(c.type, c.data.data(), c.data.size()), c.read) << c.type;
  }
}

// Name, type and data are joined by "-|-|-|", so empty data still leaves the second separator at
// the end.
TEST(RegistryText, ChildElementJoinsNameTypeAndData) {
  EXPECT_EQ(registryChildElement("x", 1, "y"), "x-|-|-|1-|-|-|y");
  EXPECT_EQ(registryChildElement("blob", 3, ""), "blob-|-|-|3-|-|-|");
  // The type is printed as a signed number: device-property types lie above 0x80000000.
  EXPECT_EQ(registryChildElement("dev", 0xFFFF0012u, ""), "dev-|-|-|-65518-|-|-|");
  // 0xFFFF0012 is 2^32 minus 65518, so it prints as -65518. 0x80000000 alone is exactly INT32_MIN.
  EXPECT_EQ(registryChildElement("top", 0x80000000u, ""), "top-|-|-|-2147483648-|-|-|");
  // Converting to std::string compares the characters rather than the pointer.
  EXPECT_EQ(std::string(kRegistryChildrenSeparator), "--------------");
}
