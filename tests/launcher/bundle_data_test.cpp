// Reading the bundle's areas: marker search, fields, dynamic and static properties, and the text
// conversions they need.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "archive/entry_name.h"
#include "bundle/base64_decode.h"
#include "bundle/bundle_markers.h"
#include "bundle/dynamic_properties.h"
#include "bundle/folder_name.h"
#include "bundle/hex_bytes.h"
#include "bundle/marker_search.h"
#include "bundle/property_block.h"
#include "bundle/tail_fields.h"
#include "bundle/text_fields.h"
#include "captured_console.h"
#include "files/file_open.h"
#include "log/launcher_log.h"
#include "temp_folder.h"

namespace {

using namespace std::string_literals;

// Lets unique_ptr free a RingBuffer through RingBuffer_destroy, so a stream is released even when
// an ASSERT leaves a test early.
struct StreamDeleter {
  void operator()(RingBuffer* stream) const { RingBuffer_destroy(stream); }
};
using OwnedStream = std::unique_ptr<RingBuffer, StreamDeleter>;

// A closed stream holding exactly these bytes.
OwnedStream streamOf(const std::string& bytes) {
  // The buffer is created one byte larger than the data and filled in a single write.
  OwnedStream stream(RingBuffer_create(static_cast<int32_t>(bytes.size()) + 1));
  RingBuffer_write(stream.get(), bytes.data(), static_cast<int32_t>(bytes.size()));
  // Closing marks the end of the data, so a read past the last byte reports the end rather than
  // waiting for more; the Missing cases below depend on this.
  RingBuffer_close(stream.get());
  return stream;
}

// Runs a statement that should end the process, with the log on standard error where the death
// test looks for it.
template <typename Statement> void inDeathTest(Statement statement) {
  // Only the child process of a death test runs the statement, so only the child's log is
  // redirected; the parent's console stream stays as it was.
  logSetConsoleStream(stderr);
  statement();
}

// Copies just propertyBlockLength bytes, so the terminator after the last entry is left out of the
// compared text.
std::string blockText(const PropertyBlock& block) {
  return std::string(block.bytes.data(), propertyBlockLength(block));
}

// Each case expects the offset just past the first whole marker, or -1 when there is none: "ab"
// plus the marker's first byte puts the marker at 3, so the end is 3 + marker length.
TEST(MarkerSearch, FindsTheFirstTrueOccurrence) {
  const std::string marker = tailMarker();
  const std::string m0(1, marker[0]);
  const size_t block = kMarkerSearchBlock;
  struct Case {
    const char* what;
    std::string file;
    int64_t expectedEnd;
  };
  const Case cases[] = {
      {"at the start", marker + "x", static_cast<int64_t>(marker.size())},
      {"after its own first byte", "ab" + m0 + marker, static_cast<int64_t>(3 + marker.size())},
      {"after a partial match of itself", marker.substr(0, 40) + marker, static_cast<int64_t>(40 + marker.size())},
      {"across a block boundary", std::string(block - 10, 'z') + marker,
       static_cast<int64_t>(block - 10 + marker.size())},
      {"twice: the first counts", "q" + marker + marker, static_cast<int64_t>(1 + marker.size())},
      {"absent", std::string(3000, 'z') + marker.substr(0, 127), -1},
      {"empty file", "", -1},
  };
  TempFolder folder;
  for (const Case& c : cases) {
    // Every case rewrites the same file f.
    writeWholeFile(folder.path() / "f", c.file);
    std::FILE* file = openFile(folder.launcherPath("f"), "rb");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(findMarkerEnd(file, marker), c.expectedEnd) << c.what;
    std::fclose(file);
  }
}

// Every offset of a marker, within its own length of a block boundary too, and markers whose bytes
// repeat, among filler made of the marker's own bytes: the result agrees with a plain find.
TEST(MarkerSearch, AgreesWithAPlainFindAtEveryOffset) {
  const size_t block = kMarkerSearchBlock;
  TempFolder folder;
  for (const std::string& marker :
       {paramsMarker(), tailMarker(), std::string("abaabaaabaaaab"), std::string("x"), std::string("xy")}) {
    std::string filler;
    // Filler takes the marker's bytes at a stride of 7. For "xy" this gives "xyxy…", which already
    // contains the marker, and for "x" it gives all x's. That is why the expected result is the
    // first match found, not the chosen offset.
    for (size_t i = 0; filler.size() < block + 2 * marker.size(); ++i) filler += marker[(i * 7) % marker.size()];
    std::vector<size_t> offsets;
    // The first offsets cover every place within three marker lengths of the file start.
    for (size_t at = 0; at < 3 * marker.size(); ++at) offsets.push_back(at);
    // These offsets range from two bytes before a marker would end at the block boundary to one
    // byte past it, so every split of the marker across the boundary is tried.
    for (size_t at = block - marker.size() - 2; at < block + 2; ++at) offsets.push_back(at);
    for (const size_t at : offsets) {
      // Five filler bytes follow the marker, so it never sits at the end of the file.
      const std::string bytes = filler.substr(0, at) + marker + filler.substr(0, 5);
      const size_t first = bytes.find(marker);
      writeWholeFile(folder.path() / "f", bytes);
      std::FILE* file = openFile(folder.launcherPath("f"), "rb");
      ASSERT_NE(file, nullptr);
      ASSERT_EQ(findMarkerEnd(file, marker), static_cast<int64_t>(first + marker.size()))
          << "marker of " << marker.size() << " bytes at " << at;
      std::fclose(file);
    }
  }
}

TEST(MarkerSearch, MarkersHaveTheirLengthsAndStreamStartsAfterTheMarker) {
  EXPECT_EQ(paramsMarker().size(), size_t(kParamsMarkerLength));
  EXPECT_EQ(tailMarker().size(), size_t(kTailMarkerLength));
  EXPECT_EQ(static_cast<unsigned char>(paramsMarker()[0]), 0x59);
  EXPECT_EQ(static_cast<unsigned char>(tailMarker()[127]), 0x63);
  TempFolder folder;
  // The stream opens just after the marker, so the first number read is the 2 that follows it, not
  // anything from "junk".
  writeWholeFile(folder.path() / "f", "junk"s + paramsMarker() + "2\0a\0"s);
  CapturedConsole console;
  RingBuffer* stream = openMarkedStream(folder.launcherPath("f"), paramsMarker(), "Params");
  EXPECT_EQ(readNumberField(stream), 2);
  EXPECT_EQ(readField(stream, 10).text, "a");
  EXPECT_EQ(readField(stream, 10).status, FieldStatus::Missing); // the file ended: no hang
  RingBuffer_destroy(stream);
}

// Both a missing marker and a file that cannot be opened end the process with code 1 and the
// message shown.
TEST(MarkerSearchDeath, MissingMarkerOrFileEndsTheRun) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  TempFolder folder;
  writeWholeFile(folder.path() / "f", "no marker here");
  EXPECT_EXIT(inDeathTest([&] { openMarkedStream(folder.launcherPath("f"), tailMarker(), "Tail"); }),
              testing::ExitedWithCode(1), "Could not find marker: Tail\n");
  EXPECT_EXIT(inDeathTest([&] { openMarkedStream(folder.launcherPath("absent"), paramsMarker(), "Params"); }),
              testing::ExitedWithCode(1), "Failed to extract wrapper params - couldn't open file");
}

// The stream holds "abc", then " -12x", then ten y's, each ending in a NUL, and then "tail" with
// no NUL.
TEST(TextFields, FieldsNumbersAndTheirBounds) {
  OwnedStream owned = streamOf("abc\0 -12x\0"s + std::string(10, 'y') + "\0"s + "tail"s);
  RingBuffer* stream = owned.get();
  EXPECT_EQ(readField(stream, 4).text, "abc"); // three characters and the NUL fit 4 bytes
  // Leading spaces and a sign are accepted, and the digits stop at the first other character, so "
  // -12x" reads as -12.
  EXPECT_EQ(readNumberField(stream), -12);
  // Ten characters plus their NUL need 11 bytes. Here the test expects TooLong and then, on the
  // next call, the whole ten-character field, so the refused read leaves the field in place.
  EXPECT_EQ(readField(stream, 10).status, FieldStatus::TooLong);
  EXPECT_EQ(readField(stream, 11).text, std::string(10, 'y'));
  // "tail" has no NUL before the data ends, so it is Missing; a number read from the exhausted
  // stream gives -1.
  EXPECT_EQ(readField(stream, 100).status, FieldStatus::Missing);
  EXPECT_EQ(readNumberField(stream), -1);

  // Values past the int32 range clamp to INT32_MAX or INT32_MIN, while eleven zeros still read as
  // 0. Empty text or text that begins with a letter reads as 0.
  const std::pair<const char*, int32_t> numbers[] = {{"7", 7},
                                                     {"  +42abc", 42},
                                                     {"-0", 0},
                                                     {"", 0},
                                                     {"x1", 0},
                                                     {"2147483647", INT32_MAX},
                                                     {"99999999999", INT32_MAX},
                                                     {"-99999999999", INT32_MIN},
                                                     {"00000000000", 0}};
  for (const auto& [text, value] : numbers) EXPECT_EQ(atolRule(text), value) << text;
}

// An entry is a kxdyna_ or kxstat_ prefix, the name, a NUL and the value, and entries are
// separated by NULs. An empty value is stored as the single byte 0x04.
TEST(PropertyBlock, EntriesEmptyValuesAndCapacity) {
  PropertyBlock block = makePropertyBlock();
  EXPECT_EQ(propertyBlockLength(block), 0u);
  EXPECT_TRUE(appendDynamicProperty(block, "a", "1"));
  EXPECT_TRUE(appendDynamicProperty(block, "e", ""));
  EXPECT_TRUE(appendStaticProperty(block, "a", "2"));
  EXPECT_EQ(blockText(block), "kxdyna_a\0"s
                              "1\0"s
                              "kxdyna_e\0\x04\0"s
                              "kxstat_a\0"s
                              "2");
  // The byte one past the first terminator after the last entry is also NUL.
  EXPECT_EQ(block.bytes[propertyBlockLength(block) + 1], '\0');

  PropertyBlock small = makePropertyBlock(20);
  CapturedConsole console;
  EXPECT_TRUE(appendStaticProperty(small, "ab", "12345")); // 7 + 2 + 1 + 5 + 2 = 17 bytes
  // This entry needs 7 + 1 + 1 + 1 + 2 = 12 more bytes, and 17 + 12 exceeds the capacity of 20.
  // The call returns false, and the block keeps only its first entry.
  EXPECT_FALSE(appendStaticProperty(small, "c", "1"));
  EXPECT_EQ(blockText(small), "kxstat_ab\0"s
                              "12345");
}

// Eight pairs in total: a repeated jre_name, two spellings of force_spawn, an empty value, values
// of 100 and 101 characters, and update_url.
TEST(DynamicProperties, RecordsLogsAndAppliesPairs) {
  const std::string v100(100, 'v'), v101(101, 'w');
  const std::string params = "8\0"s
                             "jre_name\0first\0"s
                             "jre_name\0second\0"s
                             "Force_spawn\0true\0"s
                             "force_spawn\0TRUE\0"s
                             "empty\0\0"s
                             "long100\0"s +
                             v100 + "\0"s + "long101\0"s + v101 + "\0"s + "update_url\0http://u/\0"s;
  OwnedStream owned = streamOf(params);
  RingBuffer* stream = owned.get();
  PropertyBlock block = makePropertyBlock();
  DynamicSettings settings;
  CapturedConsole console;
  readDynamicProperties(stream, block, settings);
  const std::string log = console.text();
  EXPECT_NE(log.find("+++ Processing 8 dynamic properties\n"), std::string::npos);
  // Pairs are numbered from 0, so long100 is Param 5. A 100-character value is logged whole, while
  // the 101-character one is cut to 99 characters followed by "...".
  EXPECT_NE(log.find("Dynamic Param 5: long100=[" + v100 + "]\n"), std::string::npos);
  EXPECT_NE(log.find("Dynamic Param 6: long101=[" + v101.substr(0, 99) + "...]\n"), std::string::npos);
  EXPECT_NE(log.find("[DynProps] Dynamic Update URL: http://u/\n"), std::string::npos);
  EXPECT_NE(log.find("--- End: Processing dynamic properties"), std::string::npos);
  // The later jre_name wins in the settings, yet both pairs are kept in the block in their
  // original order.
  EXPECT_EQ(settings.jreName, "second");
  // forceSpawn ends false after a capitalised key with "true" and the exact key with "TRUE".
  EXPECT_FALSE(settings.forceSpawn);
  EXPECT_EQ(settings.updateUrl, "http://u/");
  EXPECT_EQ(blockText(block).substr(0, 62),
            "kxdyna_jre_name\0first\0kxdyna_jre_name\0second\0kxdyna_Force_spawn\0true"s.substr(0, 62));
  EXPECT_NE(blockText(block).find("\0kxdyna_empty\0\x04\0"s), std::string::npos);
}

// Each case gives the count the log should report and how many complete pairs reach the block.
TEST(DynamicProperties, CountZeroAndTruncatedAreas) {
  struct Case {
    std::string params;
    int expectedCount;
    size_t expectedPairs;
  };
  const Case cases[] = {
      {"0\0"s, 0, 0},
      {""s, -1, 0},             // the file ended right after the marker
      {"3\0a\0x\0b\0"s, 3, 1},  // ended inside the second pair
      {"2\0a\0x\0b\0y"s, 2, 1}, // the last value has no NUL
  };
  for (const Case& c : cases) {
    PropertyBlock block = makePropertyBlock();
    DynamicSettings settings;
    CapturedConsole console;
    readDynamicProperties(streamOf(c.params).get(), block, settings);
    EXPECT_NE(console.text().find("+++ Processing " + std::to_string(c.expectedCount) + " dynamic properties\n"),
              std::string::npos);
    size_t pairs = 0;
    // Counts the kxdyna_ prefixes in the block, one for each recorded pair.
    for (size_t at = blockText(block).find("kxdyna_"); at != std::string::npos;
         at = blockText(block).find("kxdyna_", at + 1)) {
      ++pairs;
    }
    EXPECT_EQ(pairs, c.expectedPairs) << c.params;
  }
}

TEST(DynamicProperties, KeysTheLauncherActsOn) {
  DynamicSettings s;
  CapturedConsole console;
  // Only the exact lower-case "true" turns a flag on; "TRUE" leaves silent false.
  applyDynamicProperty("show_no_ui", "TRUE", s);
  EXPECT_FALSE(s.silent);
  applyDynamicProperty("show_no_ui", "true", s);
  applyDynamicProperty("force_spawn", "true", s);
  applyDynamicProperty("splash_buffer", "250", s);
  // An empty value is enough to set autotest.
  applyDynamicProperty("wrapper_autotest", "", s);
  applyDynamicProperty("splash_image", "QQ==", s);
  EXPECT_TRUE(s.silent && s.forceSpawn && s.autotest);
  EXPECT_EQ(s.splashBuffer, 250);
  ASSERT_TRUE(s.splashImage.has_value());
  EXPECT_EQ(*s.splashImage, std::vector<uint8_t>{0x41});
  // "QQ=" is three characters, not a multiple of four, so decoding fails and the earlier image is
  // cleared.
  applyDynamicProperty("splash_image", "QQ=", s);
  EXPECT_FALSE(s.splashImage.has_value());
  EXPECT_NE(console.text().find("[DynProps] Decode complete [image size is 0]\n"), std::string::npos);
}

TEST(DynamicPropertiesDeath, OverlongFieldsEndTheRun) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string longName(kPropertyNameCapacity, 'n');
  const std::string longValue(kPropertyValueCapacity, 'v');
  // Each name or value is exactly its capacity long, so with its NUL it needs one byte more than
  // there is room for.
  for (const std::string& params : {"1\0"s + longName + "\0x\0"s, "1\0a\0"s + longValue + "\0"s}) {
    EXPECT_EXIT(inDeathTest([&] {
                  PropertyBlock block = makePropertyBlock();
                  DynamicSettings settings;
                  RingBuffer* stream = RingBuffer_create(204800);
                  RingBuffer_write(stream, params.data(), static_cast<int32_t>(params.size()));
                  RingBuffer_close(stream);
                  readDynamicProperties(stream, block, settings);
                  RingBuffer_destroy(stream);
                }),
                testing::ExitedWithCode(1), "field .* is longer than its");
  }
}

// A Params area that fills the block leaves the static properties their room; a pair that is not
// recorded still takes effect.
TEST(DynamicProperties, StaticPropertiesKeepTheirRoomWhateverTheParamsHold) {
  // Three pairs: a 150000-byte value, a splash_buffer of "250" followed by 45000 spaces, and a
  // short jre_name.
  const std::string params = "3\0"s + "a\0"s + std::string(150000, 'v') + "\0"s + "splash_buffer\0"s + "250" +
                             std::string(45000, ' ') + "\0"s + "jre_name\0Fits\0"s;
  PropertyBlock block = makePropertyBlock();
  DynamicSettings settings;
  CapturedConsole console;
  readDynamicProperties(streamOf(params).get(), block, settings);
  // The splash_buffer pair takes effect in the settings even though it is too large to record in
  // the block; the trailing spaces do not stop the number.
  EXPECT_EQ(settings.splashBuffer, 250);
  EXPECT_NE(console.text().find("[DynProps] No room for property kxdyna_splash_buffer"), std::string::npos);
  TailFields tail;
  tail.appName = std::string(1023, 'n');
  tail.publicKey = std::string(8191, 'k');
  tail.updateUrl = std::string(4999, 'u');
  // The chained assignment gives seven fields 1023 characters each, so the static properties are
  // large.
  tail.installType = tail.minSplashMs = tail.canOverrideSplash = tail.appVersion = tail.guVersion =
      tail.silentParameter = tail.javaVersion = std::string(1023, 'f');
  tail.skipSystemJre = "1";
  // Passing true adds kxstat_show_no_ui=true after the tail fields, as the next check expects.
  appendStaticProperties(block, tail, true);
  const std::string text = blockText(block);
  EXPECT_NE(text.find("kxdyna_jre_name\0Fits\0"s), std::string::npos);
  EXPECT_NE(text.find("\0kxstat_skip_system_jre\0"s + "1\0kxstat_show_no_ui\0true"s), std::string::npos);
  EXPECT_EQ(text.find("kxdyna_splash_buffer"), std::string::npos);
}

TEST(DynamicPropertiesDeath, AreasBeyondTheirLimitsEndTheRun) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // One pair beyond kMaxDynamicProperties; the expected message shows that limit as 1000.
  std::string manyPairs = std::to_string(kMaxDynamicProperties + 1) + "\0"s;
  for (int i = 0; i <= kMaxDynamicProperties; ++i) manyPairs += "p\0v\0"s;
  std::string manyBytes = "6\0"s;
  // Six values, each one byte short of its capacity, so every field fits alone but together they
  // pass the byte limit in the message.
  for (int i = 0; i < 6; ++i) manyBytes += "big\0"s + std::string(kPropertyValueCapacity - 1, 'b') + "\0"s;
  const struct {
    std::string params;
    const char* line;
  } rows[] = {
      {manyPairs, "The Params area holds 1001 properties, more than the 1000"},
      {manyBytes, "The Params area holds more than the 1048576 bytes"},
  };
  for (const auto& row : rows) {
    EXPECT_EXIT(inDeathTest([&] {
                  PropertyBlock block = makePropertyBlock();
                  DynamicSettings settings;
                  readDynamicProperties(streamOf(row.params).get(), block, settings);
                }),
                testing::ExitedWithCode(1), row.line);
  }
  // At the limit, every pair is read.
  std::string atLimit = std::to_string(kMaxDynamicProperties) + "\0"s;
  for (int i = 0; i < kMaxDynamicProperties; ++i) atLimit += "p\0v\0"s;
  PropertyBlock block = makePropertyBlock();
  DynamicSettings settings;
  CapturedConsole console;
  readDynamicProperties(streamOf(atLimit).get(), block, settings);
  // Each pair adds "kxdyna_p\0v\0", which is 11 bytes, and the last entry has no trailing NUL in
  // the block text, so 1000 pairs give 10999 bytes.
  EXPECT_EQ(blockText(block).size(), kMaxDynamicProperties * std::string("kxdyna_p\0v\0"s).size() - 1);
}

// Letters, digits, inner spaces, dots and underscores are accepted up to kMaxFolderNameLength.
// Rejected are empty names, hyphens, separators, a leading or trailing dot or space, colons,
// control characters and non-ASCII bytes.
TEST(FolderNames, OnlyPlainNamesBecomeFolderNames) {
  const std::pair<std::string, bool> names[] = {
      {"Sample", true},
      {"Windows32JRE", true},
      {"My App", true},
      {"jre_1.8", true},
      {std::string(kMaxFolderNameLength, 'n'), true},
      {std::string(kMaxFolderNameLength + 1, 'n'), false},
      {"", false},
      {"-", false},
      {"Test-JRE", false},
      {"x\\..\\..\\..\\..\\escaped", false},
      {"a/b", false},
      {"..", false},
      {".hidden", false},
      {"trailing.", false},
      {" leading", false},
      {"trailing ", false},
      {"C:x", false},
      {"line\nbreak", false},
      {"caf\xE9", false},
  };
  // printableText keeps control and non-ASCII bytes readable in failure messages.
  for (const auto& [name, safe] : names) EXPECT_EQ(isSafeFolderName(name), safe) << printableText(name);
}

TEST(TailFields, ReadsTwelveFieldsAndRecordsThemInOrder) {
  // Twelve NUL-ended fields in the order they are read, followed by archive entries that must
  // remain unread.
  const std::string tail = "App\0"s
                           "3\0"s
                           "\0"s
                           "2\0"s
                           "700\0"s
                           "ABCD\0"s
                           "1\0"s
                           "perm_user\0"s
                           "/S\0"s
                           "7\0"s
                           "D\0"s
                           "1\0"s
                           "ENTRIES";
  CapturedConsole console;
  OwnedStream owned = streamOf(tail);
  RingBuffer* stream = owned.get();
  const TailFields t = readTailFields(stream);
  EXPECT_EQ(t.appName, "App");
  EXPECT_EQ(t.guVersion, "2");
  EXPECT_EQ(t.publicKey, "ABCD");
  EXPECT_EQ(t.installType, "perm_user");
  EXPECT_EQ(t.updateUrl, "D");
  EXPECT_EQ(t.skipSystemJre, "1");
  // Reading exactly "ENTRIES" shows that readTailFields stopped after the twelfth field.
  char rest[8] = {0};
  EXPECT_EQ(RingBuffer_read(stream, rest, 7), 7); // the entries stay in the stream
  EXPECT_NE(console.text().find("[Extractor] Required Java version 7\n"), std::string::npos);
  EXPECT_NE(console.text().find("[Extractor] Skipping System JRE\n"), std::string::npos);

  PropertyBlock block = makePropertyBlock();
  appendStaticProperties(block, t, true);
  // The static properties come out in their own order, not the order they were read, and end with
  // show_no_ui.
  EXPECT_EQ(blockText(block), "kxstat_update_url\0D\0kxstat_install_type\0perm_user\0kxstat_min_splash_ms\0"
                              "700\0"
                              "kxstat_kxsig_public_key\0ABCD\0kxstat_can_override_splash\0"
                              "1\0"
                              "kxstat_app_name\0App\0kxstat_wrapper_app_version\0"
                              "3\0"
                              "kxstat_wrapper_gu_version\0"
                              "2\0kxstat_silent_parameter\0/S\0"
                              "kxstat_java_version\0"
                              "7\0kxstat_skip_system_jre\0"
                              "1\0kxstat_show_no_ui\0true"s);
}

TEST(TailFields, TruncatedTailLeavesMissingFieldsEmpty) {
  CapturedConsole console;
  // The data ends inside the fifth field, "70", which has no NUL, so that field and all later ones
  // come back empty.
  const TailFields t = readTailFields(streamOf("App\0"
                                               "3\0"
                                               "\0"
                                               "2\0"
                                               "70"s)
                                          .get());
  EXPECT_EQ(t.appName, "App");
  EXPECT_EQ(t.minSplashMs, "");
  // publicKey is optional, so a field that was never read can be told apart from one that is
  // empty.
  EXPECT_FALSE(t.publicKey.has_value());
  EXPECT_EQ(t.installType, "");
}

TEST(TailFieldsDeath, OverlongTailFieldEndsTheRun) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // skip_system_jre holds one character at most.
  const std::string tail = std::string(11, '\0') + "11\0"s;
  EXPECT_EXIT(inDeathTest([&] { readTailFields(streamOf(tail).get()); }), testing::ExitedWithCode(1),
              "The Tail field skip_system_jre is longer than its 2 bytes");
}

TEST(Base64, DecodesAndRejectsBadText) {
  struct Case {
    std::string text;
    bool ok;
    std::string bytes;
  };
  // Padded text must be a multiple of four characters with at most two '=' at the end. Characters
  // outside the alphabet and line breaks are rejected, and empty text decodes to no bytes.
  const Case cases[] = {
      {"QQ==", true, "A"},        {"QUI=", true, "AB"}, {"QUJD", true, "ABC"}, {"", true, ""},
      {"QUJDRA==", true, "ABCD"}, {"QQ=", false, ""},   {"QUJDR", false, ""},  {"QU*D", false, ""},
      {"Q===", false, ""},        {"QQ\n=", false, ""}, {"=QQQ", false, ""},
  };
  CapturedConsole console;
  for (const Case& c : cases) {
    const auto decoded = base64Decode(c.text.data(), c.text.size());
    ASSERT_EQ(decoded.has_value(), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(std::string(decoded->begin(), decoded->end()), c.bytes) << c.text;
    }
  }
  // One of the misaligned inputs, such as "QQ=", writes this line to the log.
  EXPECT_NE(console.text().find("input_length is not aligned"), std::string::npos);
}

TEST(HexToBytes, ParsesPairsAndNeverWritesPastCapacity) {
  struct Case {
    const char* text;
    int capacity;
    std::string bytes;
  };
  // Spaces between digits are skipped and a lone last digit makes its own byte. Reading stops at a
  // non-hex character, as "abz1" gives only 0xab. With capacity 3, "010203" gives two bytes,
  // because a NUL is written after the last byte.
  const Case cases[] = {
      {"00ff7A", 5, "\x00\xff\x7a"s}, {"  0a 1", 5, "\x0a\x01"s}, {"abz1", 5, "\xab"s}, {"", 2, ""},
      {"010203", 3, "\x01\x02"s},     {"30 1", 4, "\x30\x01"s},
  };
  for (const Case& c : cases) {
    // Four '#' sentinels past the capacity catch any write beyond it.
    std::string out(static_cast<size_t>(c.capacity) + 4, '#');
    const int count = HexToBytes(c.text, reinterpret_cast<uint8_t*>(out.data()), c.capacity);
    EXPECT_EQ(out.substr(0, static_cast<size_t>(count)), c.bytes) << c.text;
    EXPECT_EQ(out[static_cast<size_t>(count)], '\0') << c.text;
    EXPECT_EQ(out.substr(static_cast<size_t>(c.capacity)), "####") << c.text;
  }
}

} // namespace
