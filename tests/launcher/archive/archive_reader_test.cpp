// Extracting archives: the tree they describe, signatures and their failure path, archives that
// fail closed (missing signatures, streams cut short or damaged, failed writes), refused names and
// fields, nested compressed archives and their limits, pack200 entries run only after verification,
// and the process exit on refusal.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>
#ifndef _WIN32
#include <sys/resource.h>
#endif

#include "archive/archive_reader.h"
#include "archive/lzma_unarchive.h"
#include "archive/unpack200.h"
#include "captured_console.h"
#include "scoped_environment.h"
#include "signature/signature_check.h"
#include "temp_folder.h"
#include "test_keys.h"

namespace fs = std::filesystem;

namespace {

// The archive bytes in a closed buffer, as a finished download would leave them.
RingBuffer* bufferHolding(const std::string& bytes) {
  // Closing the buffer after the write marks the end of the input, as a finished download does.
  RingBuffer* b = RingBuffer_create(static_cast<int32_t>(bytes.size()) + 16);
  RingBuffer_write(b, bytes.data(), static_cast<int32_t>(bytes.size()));
  RingBuffer_close(b);
  return b;
}

// Incompressible bytes, so that a compressed stream cut in half ends inside them.
std::string noise(size_t size) {
  std::string bytes(size, '\0');
  uint32_t seed = 1;
  // Each byte comes from one linear congruential step, keeping the top eight bits of the 32-bit
  // state; the fixed seed gives the same bytes every run, and they do not compress.
  for (char& c : bytes) c = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 24);
  return bytes;
}

// A file entry of the given name holding a compressed archive.
std::string nestedEntry(const std::string& name, const std::string& compressed) {
  ArchiveText entry;
  // Only the entry's bytes are returned, so that addRawBytes can place them in another archive.
  addFileEntry(entry, name, compressed);
  return entry.bytes;
}

// A signed archive holding innermost.txt, nested inside levels - 1 signed archives around it.
std::string nestedLevels(int levels) {
  ArchiveText innermost;
  addFileEntry(innermost, "innermost.txt", "deep");
  // The innermost archive is signed directly; with levels equal to 1 it is returned as it is.
  std::string bytes = withSignature(innermost, testSigningKey());
  // Each pass wraps the previous signed archive, compressed with xz, in a .p2.l2 entry of a new
  // signed archive; nestedLevels(3) gives an outer archive holding level2, which holds level1,
  // which holds innermost.txt.
  for (int level = 1; level < levels; ++level) {
    ArchiveText outer;
    addRawBytes(outer, nestedEntry("level" + std::to_string(level) + ".p2.l2", compressXz(bytes)));
    bytes = withSignature(outer, testSigningKey());
  }
  return bytes;
}

class ArchiveReader : public ::testing::Test {
protected:
  void SetUp() override {
    // Every case starts with the test public key loaded and the stub unpack200 tool set; TearDown
    // clears the key and restores the default limits, so a case that changes them does not carry
    // over to the next.
    loadPublicKey(testPublicKeyHex());
    setUnpack200Path(KX_STUB_UNPACK200);
  }
  void TearDown() override {
    clearPublicKey();
    setArchiveLimits(kDefaultArchiveLimits);
  }

  ArchiveOutcome read(const std::string& bytes) {
    RingBuffer* b = bufferHolding(bytes);
    // readArchive reads the plain stream; destroying the buffer afterwards is up to the test.
    const ArchiveOutcome outcome = readArchive(b, dest.launcherPath());
    RingBuffer_destroy(b);
    return outcome;
  }
  // Through an UnLZMAer and UnArchiver, as a download or a nested entry is read.
  ArchiveOutcome readCompressed(const std::string& compressed) {
    RingBuffer* b = bufferHolding(compressed);
    // OnRefusal::kReport hands the outcome back; without it, as in the death test, a refusal ends
    // the process.
    const ArchiveOutcome outcome = LzmaUnarchive_wait(startLzmaUnarchive(b, dest.launcherPath(), OnRefusal::kReport));
    RingBuffer_destroy(b);
    return outcome;
  }
  // The destination starts empty, and a refused archive must leave it empty again.
  bool destinationEmpty() const { return fs::is_empty(dest.path()); }
  bool has(const std::string& text) { return console.text().find(text) != std::string::npos; }

  ArchiveText sample() const {
    ArchiveText a;
    addFolderEntry(a, "bin");
    addFileEntry(a, "bin/tool.txt", "tool");
    // Backslash separators, and a file of 3 MiB plus 5 bytes that is checked by size only.
    addFileEntry(a, "lib\\deep\\x.jar", std::string(3 * 1024 * 1024 + 5, 'x'));
    // An empty file entry leaves no file behind, as expectSampleTree checks.
    addFileEntry(a, "empty.txt", "");
    // A name that starts with the special-block prefix but is not the signature block is extracted
    // like any other file.
    addFileEntry(a, "kxArcSpBlock_Other", "special");
    return a;
  }
  void expectSampleTree() const {
    EXPECT_EQ(readWholeFile(dest.path() / "bin" / "tool.txt"), "tool");
    EXPECT_EQ(readWholeFile(dest.path() / "lib" / "deep" / "x.jar").size(), 3u * 1024 * 1024 + 5);
    EXPECT_FALSE(fs::exists(dest.path() / "empty.txt"));
    EXPECT_EQ(readWholeFile(dest.path() / "kxArcSpBlock_Other"), "special");
  }

  TempFolder dest;
  CapturedConsole console;
};

TEST_F(ArchiveReader, SignedArchivesAndUnsignedOnesWithoutAKeyReproduceTheirTree) {
  EXPECT_EQ(read(withSignature(sample(), testSigningKey())), ArchiveOutcome::kAccepted);
  expectSampleTree();
  EXPECT_TRUE(has("[Unarchiver] Archive signature verified.\n"));
  // With no key, an archive that has only an end record, or a signature block with the marker -1,
  // is accepted.
  clearPublicKey();
  // Removing bin forces the second read to write it again.
  fs::remove_all(dest.path() / "bin");
  EXPECT_EQ(read(withEndRecord(sample())), ArchiveOutcome::kAccepted);
  expectSampleTree();
  EXPECT_EQ(read(withSignatureBlock(sample(), "-1", "")), ArchiveOutcome::kAccepted);
}

TEST_F(ArchiveReader, EmptyArchiveLogsStartEofAndEnd) {
  clearPublicKey();
  // An archive of one zero byte is accepted, logs its start, an EOF warning and its end in that
  // order, and writes nothing.
  EXPECT_EQ(read(std::string(1, '\0')), ArchiveOutcome::kAccepted);
  const std::string log = console.text();
  const size_t start = log.find("[Unarchiver] [START] Extracting archive");
  const size_t eof = log.find("[Unarchiver] WARNING. EOF encountered.\n");
  const size_t end = log.find("[Unarchiver] [END] Extracting archive");
  // The order is checked by position; because find returns npos, the largest value, start < eof <
  // end with end != npos also proves that all three lines were found.
  EXPECT_TRUE(start < eof && eof < end && end != std::string::npos) << log;
  EXPECT_TRUE(destinationEmpty());
}

// Every way an archive can be tampered with or broken, each read as it arrives (a plain stream) and
// compressed (as downloads and nested entries are read), with a pack200 entry ahead of the damage
// whose tool must not run: the archive is refused, its destination emptied.
TEST_F(ArchiveReader, TamperedArchivesFailClosedAndRunNothing) {
  TempFolder records;
  const std::string record = records.launcherPath("unpack200-runs.txt");
  // The record file named by KX_UNPACK200_RECORD exists at the end only after the intact archive
  // is accepted, which shows that no refused case ran the tool.
  ScopedEnvironment env({{"KX_UNPACK200_RECORD", fs::path(records.path() / "unpack200-runs.txt").string()}});
  ArchiveText a;
  addFileEntry(a, "lib/packed.jar", "packed", EntryType::kPack200);
  addFileEntry(a, "bin/tool.txt", "tool");
  // 300000 noise bytes make sure the cuts below land inside data and keep the compressed form
  // large.
  addFileEntry(a, "data.bin", noise(300000));
  const std::string good = withSignature(a, testSigningKey());
  // Where the signature block's name starts, used to cut inside the block.
  const size_t block = good.find("kxArcSpBlock_DigitalSignature1");
  std::string tampered = good;
  // Flips one bit of the content "tool", searching from past the entry name (12 characters) so the
  // name itself stays untouched.
  tampered[tampered.find("tool", tampered.find("bin/tool.txt") + 12)] ^= 1;
  std::string shortSignature = good;
  // Removes two hex characters, one byte of signature, just before the final byte.
  shortSignature.erase(shortSignature.size() - 3, 2);
  // The name, a zero, the length 300000 and a zero make 8+1+6+1 = 16 bytes, so dataStart is the
  // first content byte.
  const size_t dataStart = good.find(std::string("data.bin\0"
                                                 "300000\0",
                                                 16)) +
                           16;
  std::string cutEntry = good.substr(0, dataStart + 1000); // the entry promises 300000 bytes
  ArchiveText unsignedInner;
  addFileEntry(unsignedInner, "inner.txt", "nested");
  ArchiveText withUnsignedNested = a;
  // The outer archive is signed, but the nested one carries only an end record, and it must have
  // its own signature.
  addRawBytes(withUnsignedNested, nestedEntry("n.p2.l2", compressXz(withEndRecord(unsignedInner))));
  std::string badInner = withSignature(unsignedInner, testSigningKey());
  // Flips a bit of the inner content after signing, so the inner signature no longer matches.
  badInner[badInner.find("nested")] ^= 1;
  ArchiveText withBadNested = a;
  addRawBytes(withBadNested, nestedEntry("n.p2.l2", compressXz(badInner)));
  ArchiveText longName;
  // A name of 1024 characters, one more than the 1023 allowed.
  addFileEntry(longName, std::string(1024, 'n'), "x");
  ArchiveText longLength;
  // Raw fields, each ended by a zero: 0, the name a, then a length of 40 digits, one more than the
  // 39 allowed.
  addRawBytes(longLength, std::string("0\0a\0", 4) + std::string(40, '1') + std::string(1, '\0'));
  ArchiveText negativeLength;
  // The same fields with the length -5.
  addRawBytes(negativeLength, std::string("0\0a\0-5\0", 7));

  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"a changed content byte", tampered},
      {"the signature block removed, end record kept", withEndRecord(a)},
      {"the signature block and the end record removed", a.bytes},
      {"marker -1: signature declared absent", withSignatureBlock(a, "-1", "")},
      {"cut inside the signature block", good.substr(0, block + 40)},
      {"cut inside the signature text", good.substr(0, good.size() - 20)},
      {"cut inside an entry's content", cutEntry},
      {"cut inside an entry's fields", good.substr(0, dataStart - 4)},
      {"a signature one byte short", shortSignature},
      {"a signature over FIPS 202 SHA3", withSignature(a, testSigningKey(), SecondHalf::kFips202Sha3_256)},
      {"a signature that is not hex", withSignatureBlock(a, "1", "XYZ")},
      {"a nested archive without a signature", withSignature(withUnsignedNested, testSigningKey())},
      {"a nested archive whose own signature fails", withSignature(withBadNested, testSigningKey())},
      {"a name over 1023 characters", withSignature(longName, testSigningKey())},
      {"a length over 39 characters", withSignature(longLength, testSigningKey())},
      {"a negative length", withSignature(negativeLength, testSigningKey())},
  };
  // Every case is read both as it is and xz-compressed, and each read must be refused with the
  // destination emptied.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(read(c.bytes), ArchiveOutcome::kRefused);
    EXPECT_TRUE(destinationEmpty());
    EXPECT_EQ(readCompressed(compressXz(c.bytes)), ArchiveOutcome::kRefused);
    EXPECT_TRUE(destinationEmpty());
  }

  // Damage to the compressed stream itself, around a sound signed archive.
  const std::string xz = compressXz(good);
  std::vector<Case> streams = {
      {"the compressed stream cut short", xz.substr(0, xz.size() / 2)},
      {"the compressed stream without its last byte", xz.substr(0, xz.size() - 1)},
      {"not a compressed stream at all", noise(5000)},
      {"bytes after the archive inside the stream", compressXz(good + "trailing")},
      {"the legacy stream cut short", compressLegacyLzma(good).substr(0, 1000)},
  };
  // One flipped byte anywhere in the compressed data: whatever the decoder makes of it, nothing
  // damaged is accepted.
  for (size_t at = 12; at < xz.size(); at += xz.size() / 23) {
    std::string flipped = xz;
    flipped[at] ^= 0x20;
    streams.push_back({"a flipped byte", flipped});
  }
  for (const Case& c : streams) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(readCompressed(c.bytes), ArchiveOutcome::kRefused);
    EXPECT_TRUE(destinationEmpty());
  }
  // After all the refusals the record file must not exist; if it does, its contents are shown.
  EXPECT_FALSE(fs::exists(records.path() / "unpack200-runs.txt")) << readWholeFile(record);

  // The same archive intact: accepted, and only then is its pack200 entry unpacked.
  EXPECT_EQ(readCompressed(xz), ArchiveOutcome::kAccepted);
  EXPECT_EQ(readWholeFile(dest.path() / "lib" / "packed.jar"), "unpacked:packed");
  // find locates the first verification message and rfind the last unpack message, so the tool is
  // shown to run only after the signature was verified.
  EXPECT_TRUE(console.text().find("[Unarchiver] Archive signature verified.\n") <
              console.text().rfind("\t[Unarchiver] Requires unpacking200...\n"));
  EXPECT_TRUE(fs::exists(records.path() / "unpack200-runs.txt"));
}

TEST_F(ArchiveReader, WithoutAKeyASignatureFailsButDamageStillRefuses) {
  clearPublicKey();
  // Without a key, a signed archive is refused.
  EXPECT_EQ(read(withSignature(sample(), testSigningKey())), ArchiveOutcome::kRefused);
  EXPECT_TRUE(destinationEmpty());
  ArchiveText a;
  addFileEntry(a, "cut.bin", "0123456789");
  const std::string bytes = withEndRecord(a);
  const std::string xz = compressXz(bytes);
  struct Case {
    const char* what;
    std::string bytes;
    bool compressed;
    ArchiveOutcome outcome;
  };
  const Case cases[] = {
      {"unsigned, whole", bytes, false, ArchiveOutcome::kAccepted},
      {"unsigned, compressed", xz, true, ArchiveOutcome::kAccepted},
      {"no end record", a.bytes, false, ArchiveOutcome::kRefused},
      {"cut inside the content", bytes.substr(0, bytes.size() - 6), false, ArchiveOutcome::kRefused},
      {"compressed stream cut short", xz.substr(0, xz.size() - 4), true, ArchiveOutcome::kRefused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.compressed ? readCompressed(c.bytes) : read(c.bytes), c.outcome);
    // Accepted cases leave cut.bin and refused ones leave nothing; cut.bin is removed on each pass
    // so that the next case starts empty.
    EXPECT_EQ(destinationEmpty(), c.outcome == ArchiveOutcome::kRefused);
    fs::remove(dest.path() / "cut.bin");
  }
}

TEST_F(ArchiveReader, NamesLeavingTheDestinationOrNamingDevicesAreRefusedBeforeTheyAreLogged) {
  fs::create_directories(dest.path() / "inner");
  TempFolder outside;
  // Absolute, drive, UNC and parent-step paths, alternate streams, odd dot segments, an empty
  // name, device names with extensions, trailing spaces or a leading folder, console devices,
  // control characters and line breaks.
  for (const char* name : {"/abs.txt",
                           "\\abs.txt",
                           "\\\\server\\share\\x",
                           "C:\\x.txt",
                           "c:x.txt",
                           "../up.txt",
                           "a/../../up.txt",
                           "a\\..\\b",
                           "file.txt:stream",
                           "a/.../b",
                           "a/. ./b",
                           "",
                           "CON",
                           "nul.txt",
                           "lib/aux",
                           "Com1.log",
                           "lpt9",
                           "dir/PRN.tar.gz/x",
                           "con .txt",
                           "NUL ",
                           "com\xB9",
                           "CONIN$",
                           "conout$.log",
                           "dir/Conin$ ",
                           "tab\there",
                           "x\x7F",
                           "evil\n[Extractor] forged line",
                           "evil\r\n[Extractor] forged line"}) {
    SCOPED_TRACE(name);
    ArchiveText a;
    // A harmless first entry is written before the refusal, so the empty destination shows that a
    // refusal removes what was already extracted.
    addFileEntry(a, "first.txt", "kept until the refusal");
    addFileEntry(a, name, "x");
    EXPECT_EQ(read(withSignature(a, testSigningKey())), ArchiveOutcome::kRefused);
    EXPECT_TRUE(destinationEmpty());
  }
  // A fresh folder next to the destination must stay empty, so no name wrote outside it.
  EXPECT_TRUE(fs::is_empty(outside.path()));
  // The line break in the name must never reach the log raw, where it would start a forged line;
  // it appears escaped as \x0A.
  EXPECT_FALSE(has("\n[Extractor] forged line")) << console.text();
  EXPECT_TRUE(has("evil\\x0A[Extractor] forged line")) << "the refusal quotes the name harmlessly";
}

TEST_F(ArchiveReader, NamesThatOnlyResembleDevicesAreExtracted) {
  ArchiveText a;
  // Names that share a prefix or suffix with device names but are not device names must be written
  // as ordinary files.
  const char* const names[] = {"console.txt", "com10",  "lpt",   "auxiliary.log", "nul_x",
                               "x.con",       "conf/a", "conin", "conout$x"};
  for (const char* name : names) addFileEntry(a, name, "x");
  EXPECT_EQ(read(withSignature(a, testSigningKey())), ArchiveOutcome::kAccepted);
  for (const char* name : names) EXPECT_EQ(readWholeFile(dest.path() / name), "x") << name;
}

TEST_F(ArchiveReader, NestedCompressedArchivesExtractUnderTheirOwnSignature) {
  ArchiveText inner;
  addFileEntry(inner, "inner/data.txt", "nested");
  ArchiveText outer;
  addFileEntry(outer, "outer.txt", "outside");
  // .p2.l2 entries, xz or legacy LZMA, are decompressed and extracted in place, each under its own
  // signature; the entry file itself is not kept.
  addFileEntry(outer, "jre.p2.l2", compressXz(withSignature(inner, testSigningKey())));
  ArchiveText legacy;
  addFileEntry(legacy, "legacy.txt", "lzma");
  addFileEntry(outer, "old.p2.l2", compressLegacyLzma(withSignature(legacy, testSigningKey())));
  EXPECT_EQ(read(withSignature(outer, testSigningKey())), ArchiveOutcome::kAccepted);
  EXPECT_EQ(readWholeFile(dest.path() / "inner" / "data.txt"), "nested");
  EXPECT_EQ(readWholeFile(dest.path() / "legacy.txt"), "lzma");
  EXPECT_EQ(readWholeFile(dest.path() / "outer.txt"), "outside");
  EXPECT_FALSE(fs::exists(dest.path() / "jre.p2.l2"));
}

TEST_F(ArchiveReader, BrokenNestedStreamsAreRefusedWithoutHanging) {
  ArchiveText inner;
  addFileEntry(inner, "a.txt", std::string(200000, 'a'));
  const std::string xz = compressXz(withSignature(inner, testSigningKey()));
  // Half of an xz stream, and 3 MiB that is not compressed at all; both must end in refusal rather
  // than block.
  for (const std::string& content : {xz.substr(0, xz.size() / 2), std::string(3 * 1024 * 1024, 'g')}) {
    ArchiveText outer;
    addFileEntry(outer, "broken.p2.l2", content);
    // after.txt follows the broken entry and must never be written.
    addFileEntry(outer, "after.txt", "never reached");
    EXPECT_EQ(read(withSignature(outer, testSigningKey())), ArchiveOutcome::kRefused);
    EXPECT_TRUE(destinationEmpty());
  }
}

TEST_F(ArchiveReader, NestingDeeperThanTwoLevelsIsRefused) {
  EXPECT_EQ(read(nestedLevels(2)), ArchiveOutcome::kAccepted);
  EXPECT_EQ(readWholeFile(dest.path() / "innermost.txt"), "deep");
  fs::remove(dest.path() / "innermost.txt");
  // Three archive levels are refused, and the refusal is logged.
  EXPECT_EQ(read(nestedLevels(3)), ArchiveOutcome::kRefused);
  EXPECT_TRUE(destinationEmpty());
  EXPECT_TRUE(has("is nested deeper than 2 levels")) << console.text();

  // An entry of the launcher's own file is no archive itself: its archive is the first level.
  for (const int levels : {2, 3}) {
    // Through readNextEntry the outer entry is not counted as a level, so two archive levels
    // inside it are extracted and three are refused.
    RingBuffer* b = bufferHolding(nestedEntry("entry.p2.l2", compressXz(nestedLevels(levels))));
    EXPECT_EQ(readNextEntry(b, dest.launcherPath()), levels == 2 ? EntryOutcome::kExtracted : EntryOutcome::kRefused);
    RingBuffer_destroy(b);
    EXPECT_EQ(fs::exists(dest.path() / "innermost.txt"), levels == 2);
  }
}

// The legacy header states the dictionary size; a sound stream with the field raised to 4 GiB
// would have the decoder allocate that much.
TEST_F(ArchiveReader, ADictionaryBeyondTheDecoderMemoryLimitRefusesTheArchive) {
  ArchiveText a;
  addFileEntry(a, "small.txt", "small");
  const std::string legacy = compressLegacyLzma(withSignature(a, testSigningKey()));
  EXPECT_EQ(readCompressed(legacy), ArchiveOutcome::kAccepted);
  std::string huge = legacy;
  // Bytes 1 to 4 of the legacy header hold the dictionary size; setting them all to 0xFF asks for
  // about 4 GiB.
  for (size_t i = 1; i <= 4; ++i) huge[i] = '\xFF';
  EXPECT_EQ(readCompressed(huge), ArchiveOutcome::kRefused);
  EXPECT_TRUE(destinationEmpty());
  // 67108864 bytes is 64 MiB.
  EXPECT_TRUE(has("bytes of decoder memory, more than the 67108864 allowed")) << console.text();
}

TEST_F(ArchiveReader, BytesAndEntriesBeyondTheLimitsRefuseTheArchive) {
  // Lowers the limits to 1 MiB written and 8 entries, as the log lines at the end confirm, so the
  // cases stay small.
  setArchiveLimits({1024 * 1024, 8});
  const auto files = [](std::vector<size_t> sizes) {
    ArchiveText a;
    for (size_t i = 0; i < sizes.size(); ++i) addFileEntry(a, "f" + std::to_string(i), std::string(sizes[i], 'z'));
    return a;
  };
  const auto nestedFiles = [&](std::vector<size_t> sizes) {
    ArchiveText outer;
    for (size_t i = 0; i < sizes.size(); ++i) {
      ArchiveText inner;
      addFileEntry(inner, "n" + std::to_string(i), std::string(sizes[i], 'z'));
      addRawBytes(outer,
                  nestedEntry("n" + std::to_string(i) + ".p2.l2", compressXz(withSignature(inner, testSigningKey()))));
    }
    return outer;
  };
  ArchiveText folders;
  for (int i = 0; i < 9; ++i) addFolderEntry(folders, "d" + std::to_string(i));
  struct Case {
    const char* what;
    ArchiveText archive;
    ArchiveOutcome outcome;
  };
  const Case cases[] = {
      {"bytes at the limit", files({512 * 1024, 512 * 1024}), ArchiveOutcome::kAccepted},
      {"one byte over", files({512 * 1024, 512 * 1024 + 1}), ArchiveOutcome::kRefused},
      {"a small entry that decompresses to a bomb", nestedFiles({8 * 1024 * 1024}), ArchiveOutcome::kRefused},
      {"nested archives share their outer archive's budget", nestedFiles({600 * 1024, 600 * 1024}),
       ArchiveOutcome::kRefused},
      {"entries at the limit", files({1, 1, 1, 1, 1, 1, 1, 1}), ArchiveOutcome::kAccepted},
      {"one entry over", folders, ArchiveOutcome::kRefused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(read(withSignature(c.archive, testSigningKey())), c.outcome);
    EXPECT_EQ(destinationEmpty(), c.outcome == ArchiveOutcome::kRefused);
    // Clears the destination between cases so the emptiness check stays meaningful.
    for (const auto& child : fs::directory_iterator(dest.path())) fs::remove_all(child.path());
  }
  EXPECT_TRUE(has("[Unarchiver] ERROR - the archive writes more than 1048576 bytes")) << console.text();
  EXPECT_TRUE(has("[Unarchiver] ERROR - the archive holds more than 8 entries")) << console.text();
}

#ifndef _WIN32
// A full disk, as a file size limit makes it: the file's bytes cannot all be written, so what is on
// disk is not what was signed.
TEST_F(ArchiveReader, AFileThatCannotBeWrittenWholeRefusesTheArchive) {
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // SIGXFSZ is ignored so that passing the size limit gives a short write instead of killing the
  // process; the limit and the handler are restored before any assertion.
  void (*savedHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  // A 512 KiB file size limit against a 1 MiB file.
  small.rlim_cur = 512 * 1024;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  ArchiveText a;
  addFileEntry(a, "full.bin", std::string(1024 * 1024, 'f'));
  const ArchiveOutcome outcome = read(withSignature(a, testSigningKey()));
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, savedHandler);
  EXPECT_EQ(outcome, ArchiveOutcome::kRefused);
  EXPECT_TRUE(destinationEmpty());
  EXPECT_TRUE(has("[Unarchiver] ERROR - the file full.bin cannot be written.\n")) << console.text();
}
#endif

TEST_F(ArchiveReader, Pack200EntriesGoThroughTheToolAndLoseTheirP2File) {
  int preparations = 0;
  // The preparation lambda captures nothing, so it reaches the local counter through a static
  // pointer.
  static int* counter = nullptr;
  counter = &preparations;
  setUnpack200Preparation([](const std::string&) { ++*counter; });
  ArchiveText a;
  addFileEntry(a, "lib/x.jar", "packed", EntryType::kPack200);
  addFileEntry(a, "lib/y.jar", "more", EntryType::kPack200);
  EXPECT_EQ(read(withSignature(a, testSigningKey())), ArchiveOutcome::kAccepted);
  EXPECT_EQ(readWholeFile(dest.path() / "lib" / "x.jar"), "unpacked:packed");
  EXPECT_EQ(readWholeFile(dest.path() / "lib" / "y.jar"), "unpacked:more");
  EXPECT_FALSE(fs::exists(dest.path() / "lib" / "x.jar.p2"));
  // Two pack200 entries are unpacked, but the preparation runs only once.
  EXPECT_EQ(preparations, 1);

  // With a missing tool the archive is still accepted; the .p2 file is removed and an error is
  // logged.
  setUnpack200Path(dest.launcherPath("missing-tool"));
  ArchiveText b;
  addFileEntry(b, "z.jar", "packed", EntryType::kPack200);
  EXPECT_EQ(read(withSignature(b, testSigningKey())), ArchiveOutcome::kAccepted);
  EXPECT_FALSE(fs::exists(dest.path() / "z.jar.p2"));
  EXPECT_TRUE(has("\t[Unarchiver] ERROR: unpack200 ("));
  setUnpack200Preparation(nullptr);
}

TEST_F(ArchiveReader, NextEntryReadsOneEntryAtATime) {
  ArchiveText a;
  addFolderEntry(a, "f");
  addFileEntry(a, "f/one.txt", "1");
  RingBuffer* b = bufferHolding(withEndRecord(a));
  // extractNextEntry returns 0 for each entry it writes and -1 at the end record.
  EXPECT_EQ(extractNextEntry(b, dest.launcherPath()), 0);
  EXPECT_TRUE(fs::is_directory(dest.path() / "f"));
  EXPECT_FALSE(fs::exists(dest.path() / "f" / "one.txt"));
  EXPECT_EQ(extractNextEntry(b, dest.launcherPath()), 0);
  EXPECT_EQ(readWholeFile(dest.path() / "f" / "one.txt"), "1");
  EXPECT_EQ(extractNextEntry(b, dest.launcherPath()), -1);
  RingBuffer_destroy(b);
}

TEST_F(ArchiveReader, NextEntryCutShortIsRefused) {
  ArchiveText a;
  addFileEntry(a, "whole.txt", "0123456789");
  const std::string bytes = a.bytes;
  // Three cuts: four bytes short of the end, inside the content; just after the 1 of the length
  // 10; and before the name. Each is refused with nothing written.
  for (const size_t keep : {bytes.size() - 4, bytes.find("10") + 1, bytes.find("whole")}) {
    SCOPED_TRACE(keep);
    RingBuffer* b = bufferHolding(bytes.substr(0, keep));
    EXPECT_EQ(readNextEntry(b, dest.launcherPath()), EntryOutcome::kRefused);
    RingBuffer_destroy(b);
    EXPECT_TRUE(destinationEmpty());
  }
}

// A runtime entry that is not wanted: nothing of it is written or run, and the entry after it is
// read in step.
TEST_F(ArchiveReader, SkippedEntriesAreReadPastWithoutUnpacking) {
  TempFolder records;
  ScopedEnvironment env({{"KX_UNPACK200_RECORD", fs::path(records.path() / "unpack200-runs.txt").string()}});
  ArchiveText runtime;
  addFolderEntry(runtime, "bin");
  addFileEntry(runtime, "lib/rt.jar", "packed", EntryType::kPack200);
  ArchiveText tail;
  addFolderEntry(tail, "folder");
  addFileEntry(tail, "plain.txt", "plain");
  addFileEntry(tail, "packed.jar", "packed", EntryType::kPack200);
  addRawBytes(tail, nestedEntry("jre.p2.l2", compressXz(withSignature(runtime, testSigningKey()))));
  addFileEntry(tail, "after.txt", "after");
  RingBuffer* b = bufferHolding(tail.bytes);
  // The folder, the plain file, the pack200 file and the nested runtime archive are read past with
  // nothing written; then after.txt is extracted and the end is reached.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(skipNextEntry(b), EntryOutcome::kExtracted);
  EXPECT_TRUE(destinationEmpty());
  EXPECT_EQ(extractNextEntry(b, dest.launcherPath()), 0);
  EXPECT_EQ(readWholeFile(dest.path() / "after.txt"), "after");
  EXPECT_EQ(skipNextEntry(b), EntryOutcome::kEnd);
  RingBuffer_destroy(b);
  EXPECT_FALSE(fs::exists(records.path() / "unpack200-runs.txt"));

  // A cut 40 bytes past the nested entry's name, so skipping that entry runs out of input and is
  // refused.
  RingBuffer* cut = bufferHolding(tail.bytes.substr(0, tail.bytes.find("jre.p2.l2") + 40));
  for (int i = 0; i < 3; ++i) skipNextEntry(cut);
  EXPECT_EQ(skipNextEntry(cut), EntryOutcome::kRefused);
  RingBuffer_destroy(cut);
}

TEST(NumberField, FollowsTheAtolRule) {
  // Leading spaces and a sign are read, and digits up to the first non-digit; empty or digitless
  // text gives 0, and values past the int32 range clamp to its bounds.
  const std::pair<const char*, int32_t> cases[] = {{"42", 42},
                                                   {"  -7x", -7},
                                                   {"+3", 3},
                                                   {"", 0},
                                                   {"abc", 0},
                                                   {"99999999999", INT32_MAX},
                                                   {"-99999999999", INT32_MIN}};
  for (const auto& c : cases) EXPECT_EQ(parseNumberField(c.first), c.second) << c.first;
}

using ArchiveReaderDeathTest = ArchiveReader;

TEST_F(ArchiveReaderDeathTest, ARefusedArchiveEndsTheProcessWithCode1) {
  // The threadsafe style runs each death statement in a freshly started copy of the test process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  std::string tampered = withSignature(sample(), testSigningKey());
  tampered[tampered.find("tool")] ^= 1;
  const std::string destination = dest.launcherPath();
  // extractArchive ends the process with code 1 on refusal, and the destination is emptied before
  // the process exits.
  EXPECT_EXIT(
      {
        RingBuffer* b = bufferHolding(tampered);
        extractArchive(b, destination);
      },
      ::testing::ExitedWithCode(1), "");
  EXPECT_TRUE(destinationEmpty());
  // An unsigned archive is refused while the key is loaded; read through startLzmaUnarchive
  // without kReport, it also ends the process with code 1.
  const std::string unsignedXz = compressXz(withEndRecord(sample()));
  EXPECT_EXIT(
      {
        RingBuffer* b = bufferHolding(unsignedXz);
        LzmaUnarchive_wait(startLzmaUnarchive(b, destination));
      },
      ::testing::ExitedWithCode(1), "");
  EXPECT_TRUE(destinationEmpty());
}

TEST_F(ArchiveReader, XzArchiveThroughTheLzmaPipeline) {
  // The signed sample, read through the xz pipeline, must give the same tree as a plain read.
  EXPECT_EQ(readCompressed(compressXz(withSignature(sample(), testSigningKey()))), ArchiveOutcome::kAccepted);
  expectSampleTree();
}

} // namespace
