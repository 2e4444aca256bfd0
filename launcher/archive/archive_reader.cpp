/*
 * Reads the launcher's archive format from a ring buffer, one entry at a time: a type field, a
 * name field, and, except for folders, a length field followed by that many content bytes.
 * readEntry does the work in three modes. A whole archive hashes every field and content byte and
 * checks the signature block at its end before anything it brought is run. Single entries of the
 * launcher's own file are written and unpacked at once, and skipped entries are read but never
 * written. Entries and written bytes are charged to a budget that the scope shares with nested
 * .p2.l2 archives, which are decoded in step through a second ring buffer.
 */
#include "archive/archive_reader.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include "archive/archive_scope.h"
#include "archive/destination_clear.h"
#include "archive/entry_name.h"
#include "archive/lzma_unarchive.h"
#include "archive/unpack200.h"
#include "files/file_open.h"
#include "files/folder_create.h"
#include "locations/path_join.h"
#include "log/launcher_log.h"
#include "signature/archive_hashes.h"
#include "signature/hex_text.h"
#include "signature/signature_check.h"
#include "startup/process_exit.h"

namespace {

// Names starting with this prefix are only logged as special. Only kSignatureBlockName changes how
// an entry is read.
const char kSpecialBlockPrefix[] = "kxArcSpBlock_";
const char kSignatureBlockName[] = "kxArcSpBlock_DigitalSignature1";
const char kStarLine[] = "***********************************************************************\n";
// Capacity of the ring buffer that feeds a nested archive's decoder while its content is copied
// in.
constexpr int32_t kNestedInputCapacity = 1048576;

// Guards currentLimits. Each EntryReader copies the limits once when it is made, so a change
// applies only to readers made later.
std::mutex limitsLock;
ArchiveLimits currentLimits = kDefaultArchiveLimits;

// A pack200 entry's ".p2" file and the file unpack200 makes of it.
struct PackedFile {
  std::string packed;
  std::string target;
};

enum class Mode {
  kArchive, // hashed; pack200 entries wait for the archive to be accepted
  kOwnFile, // an entry of the launcher's own file: pack200 entries are unpacked at once
  kDiscard, // read past: nothing is created, nothing runs
};

// What one reader carries from entry to entry.
struct EntryReader {
  EntryReader(RingBuffer* in, std::string folder, Mode m, hash_state* state, std::vector<uint8_t>& buffer,
              ArchiveScope s)
      : input(in), destination(std::move(folder)), mode(m), hash(state), content(buffer), scope(std::move(s)),
        limits(archiveLimits()) {}
  RingBuffer* input;
  std::string destination;
  Mode mode;
  hash_state* hash; // null unless kArchive
  std::vector<uint8_t>& content;
  ArchiveScope scope; // depth 0 for the launcher's own file
  ArchiveLimits limits;
  // Stays -1 until a signature block is read. readArchiveInScope takes -1 to mean an unsigned
  // archive.
  int32_t marker = -1;
  std::string signature;
  bool ended = false;             // the end record or the signature block has been read
  std::vector<PackedFile> packed; // waiting for the archive to be accepted
  std::string refusal;            // why the archive is refused, once it is
};

enum class Field { kRead, kEnd, kTooLong };

Field readField(RingBuffer* input, std::vector<char>& buffer, int32_t capacity, int32_t* count) {
  // The buffer is zeroed to its full capacity on each call, so data() read as a C string cannot
  // show bytes of an earlier, longer field.
  buffer.assign(static_cast<size_t>(capacity), '\0');
  const int32_t n = RingBuffer_readUntil(input, buffer.data(), capacity);
  // kRingBufferFieldTooLong is checked first. Every other negative result is taken as the end of
  // the stream.
  if (n == kRingBufferFieldTooLong) return Field::kTooLong;
  if (n < 0) return Field::kEnd;
  *count = n;
  return Field::kRead;
}

void hashBytes(EntryReader& r, const void* data, size_t n) {
  // The hash is null in own-file and skip modes, so nothing is hashed there.
  if (r.hash && n > 0) mixedHashUpdate(r.hash, data, static_cast<unsigned long>(n));
}

EntryOutcome refuse(EntryReader& r, const std::string& why) {
  r.refusal = why;
  return EntryOutcome::kRefused;
}

// The end record, or the end of the stream where an entry could begin: the latter is the normal end
// of the launcher's own file and a cut-off archive anywhere else.
EntryOutcome endOfEntries(EntryReader& r, bool endRecord) {
  logMessage("[Unarchiver] WARNING. EOF encountered.\n");
  // ended is set only by the end record. readArchiveInScope refuses an archive whose stream
  // stopped without one.
  r.ended = endRecord;
  return EntryOutcome::kEnd;
}

bool endsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

enum class Copy { kWhole, kInputEnded, kSinkFailed };

// Copies length content bytes of the input to sink (which reports whether it took them), hashing
// them on the way.
template <typename Sink> Copy copyContent(EntryReader& r, int32_t length, Sink sink) {
  int32_t due = length;
  while (due > 0) {
    // Reads at most kContentBufferBytes at a time. A read of 0 or less before all length bytes
    // have arrived is an early end.
    const int32_t n = RingBuffer_read(r.input, r.content.data(), std::min(due, kContentBufferBytes));
    if (n <= 0) return Copy::kInputEnded;
    // The bytes are hashed before the sink sees them, so the digest covers the content even when
    // writing fails.
    hashBytes(r, r.content.data(), static_cast<size_t>(n));
    if (!sink(r.content.data(), n)) return Copy::kSinkFailed;
    due -= n;
  }
  return Copy::kWhole;
}

EntryOutcome extractNested(EntryReader& r, int32_t length, const std::string& display) {
  // The nested archive would sit at depth + 1, so at depth kMaxArchiveNesting the next level is
  // refused before anything is read.
  if (r.scope.depth + 1 > kMaxArchiveNesting) {
    return refuse(r, "the archive " + display + " is nested deeper than " + std::to_string(kMaxArchiveNesting) +
                         " levels");
  }
  logMessage("\t[Unarchiver] .p2.l2 detected. Performing in sync unarchive.\n");
  RingBuffer* nested = RingBuffer_create(kNestedInputCapacity);
  ArchiveScope inner;
  inner.depth = r.scope.depth + 1;
  // The same budget pointer is shared, so the nested archive's entries and bytes count against the
  // outer totals.
  inner.budget = r.scope.budget;
  LzmaUnarchive* pipeline = startLzmaUnarchiveInScope(nested, r.destination, OnRefusal::kReport, inner);
  // A decoder that stopped early closes its input; the rest of the content is still read (and
  // hashed) so the outer archive stays in step.
  bool open = true;
  const Copy copy = copyContent(r, length, [&](const uint8_t* bytes, int32_t n) {
    // Once a write fails, the decoder is taken as gone. The sink still returns true so that the
    // whole length is consumed.
    if (open && RingBuffer_write(nested, bytes, n) < 0) open = false;
    return true;
  });
  // The decoder must meet the end of what the entry holds rather than wait for more.
  RingBuffer_close(nested);
  const ArchiveOutcome outcome = LzmaUnarchive_wait(pipeline);
  // Destroyed only after the wait has returned, when the decoder no longer reads from it.
  RingBuffer_destroy(nested);
  logMessage("\t[Unarchiver] .p2.l2 in sync unarchive complete.\n");
  // A short copy refuses the entry even when the nested archive itself was accepted.
  if (copy != Copy::kWhole) return refuse(r, "the archive ends inside the content of " + display);
  if (outcome != ArchiveOutcome::kAccepted) return refuse(r, "the nested archive " + display + " was refused");
  return EntryOutcome::kExtracted;
}

EntryOutcome extractFile(EntryReader& r, const std::string& target, int32_t length, const std::string& display) {
  // The length is charged before the check. With maxBytes 100 and 90 bytes already counted, a
  // 20-byte entry brings the total to 110 and is refused.
  const int64_t before = r.scope.budget->bytes.fetch_add(length);
  if (before + length > r.limits.maxBytes) {
    return refuse(r, "the archive writes more than " + std::to_string(r.limits.maxBytes) + " bytes (" + display +
                         " brings it to " + std::to_string(before + length) + ")");
  }
  std::FILE* file = openFile(target, "wb");
  logMessage("\t[Unarchiver] Extracting to file %s (length:%ld)\n", display.c_str(), static_cast<long>(length));
  if (!file) {
    logMessage("\t[Unarchiver] *************************** Unable to extract archive file. Unable to open file for "
               "writing.\n");
    return refuse(r, "the file " + display + " cannot be written");
  }
  const Copy copy = copyContent(r, length, [&](const uint8_t* bytes, int32_t n) {
    return std::fwrite(bytes, 1, static_cast<size_t>(n), file) == static_cast<size_t>(n);
  });
  // Flush and close run whatever the copy did, so the file is closed on every path.
  const bool flushed = std::fflush(file) == 0;
  const bool closed = std::fclose(file) == 0;
  if (copy == Copy::kInputEnded) return refuse(r, "the archive ends inside the content of " + display);
  if (copy == Copy::kSinkFailed || !flushed || !closed) return refuse(r, "the file " + display + " cannot be written");
  logMessage("[Unarchiver] Extracted %s length:%d\n", display.c_str(), static_cast<int>(length));
  return EntryOutcome::kExtracted;
}

bool fileExists(const std::string& path) {
  std::FILE* file = openFile(path, "rb");
  if (file) std::fclose(file);
  return file != nullptr;
}

void unpack(const PackedFile& p) {
  logMessage("\t[Unarchiver] Requires unpacking200...\n");
  runUnpack200(p.packed, p.target);
  if (!fileExists(p.target)) logMessage("\t[Unarchiver] ERROR: unpack200 (%s) does not exist!\n", p.target.c_str());
  // The .p2 file is removed whether or not unpack200 made its target. A missing target is only
  // logged.
  std::remove(systemPath(p.packed).c_str());
}

EntryOutcome readEntry(EntryReader& r) {
  if (r.ended) return EntryOutcome::kEnd;
  // Field bytes wait here and are hashed only once the entry is known not to be a signature block
  // with content. Such a block's own fields stay out of the digest.
  std::vector<std::string> pending;
  std::vector<char> field;
  int32_t count = 0;

  Field f = readField(r.input, field, kTypeFieldCapacity, &count);
  if (f == Field::kTooLong) return refuse(r, "an entry type field is too long");
  if (f == Field::kEnd) return endOfEntries(r, false);
  // A type field read with a count of 1 is the end record.
  if (count == 1) return endOfEntries(r, true);
  pending.emplace_back(field.data(), static_cast<size_t>(count));
  const std::string typeText(field.data());
  // parseNumberField turns text it cannot parse into 0. That is neither 1 nor 2, so such an entry
  // is read as a plain file.
  const int32_t type = parseNumberField(field.data());

  f = readField(r.input, field, kNameFieldCapacity, &count);
  if (f == Field::kTooLong) return refuse(r, "an entry name is too long");
  if (f == Field::kEnd) return refuse(r, "the archive ends inside an entry");
  pending.emplace_back(field.data(), static_cast<size_t>(count));
  const std::string rawName(field.data());
  const std::string name = entryNameWithBackslashes(rawName);
  // Checked before anything quotes it: a name is logged only once it is known to be a plain path.
  if (!isSafeEntryName(name)) {
    return refuse(r, "the entry name " + printableText(name) + " is no safe path below the destination folder");
  }
  // sizeof minus one leaves the terminator out of the prefix comparison.
  if (rawName.compare(0, sizeof(kSpecialBlockPrefix) - 1, kSpecialBlockPrefix) == 0) {
    logMessage("[Unarchiver] Found special block %s\n", rawName.c_str());
  }
  const bool signatureBlock = rawName == kSignatureBlockName;
  const bool discard = r.mode == Mode::kDiscard;
  // The signature block is not counted. fetch_add plus one is the count including this entry, so
  // with maxEntries 3 the fourth entry is refused.
  if (!signatureBlock && r.scope.budget->entries.fetch_add(1) + 1 > r.limits.maxEntries) {
    return refuse(r, "the archive holds more than " + std::to_string(r.limits.maxEntries) + " entries");
  }
  logMessage("[Unarchiver] %s %s (::%ld from %s)\n", discard ? "Skipping" : "Extracting", name.c_str(),
             static_cast<long>(type), printableText(typeText).c_str());

  std::string target = joinPath(r.destination, name);
  std::string display = name;
  // Type 2 is a pack200 entry. It is written with .p2 added and later unpacked to the name without
  // it.
  if (type == 2) {
    target += ".p2";
    display += ".p2";
  }
  if (!discard) {
    // Each parent folder is made in order: for a\b\c.txt, first a, then a\b.
    for (size_t at = name.find('\\'); at != std::string::npos; at = name.find('\\', at + 1)) {
      createFolderIfMissing(joinPath(r.destination, name.substr(0, at)));
    }
  }
  auto hashPending = [&] {
    for (const std::string& bytes : pending) hashBytes(r, bytes.data(), bytes.size());
    pending.clear();
  };

  // A folder entry has no length field. Its two fields are hashed and the entry is done.
  if (type == 1) {
    if (!discard) {
      createFolderIfMissing(target);
      logMessage("\t[Unarchiver] Created folder %s\n", display.c_str());
    }
    hashPending();
    return EntryOutcome::kExtracted;
  }

  f = readField(r.input, field, kNumberFieldCapacity, &count);
  if (f == Field::kTooLong) return refuse(r, "an entry length field is too long");
  if (f == Field::kEnd) return refuse(r, "the archive ends inside an entry");
  pending.emplace_back(field.data(), static_cast<size_t>(count));
  const int32_t length = parseNumberField(field.data());
  if (length < 0) return refuse(r, "the entry " + display + " has a negative length");
  // An empty entry writes no file, and an empty pack200 entry queues nothing.
  if (length == 0) {
    logMessage("\t[Unarchiver] Skipping empty file %s\n", display.c_str());
    hashPending();
    return EntryOutcome::kExtracted;
  }

  // The signature block's length field is read, but its content is not. Two more fields, the
  // marker and the hex signature, follow and end the archive.
  if (signatureBlock) {
    f = readField(r.input, field, kNumberFieldCapacity, &count);
    if (f == Field::kTooLong) return refuse(r, "the signature marker field is too long");
    if (f == Field::kEnd) return refuse(r, "the archive ends inside its signature block");
    r.marker = parseNumberField(field.data());
    f = readField(r.input, field, kSignatureFieldCapacity, &count);
    if (f == Field::kTooLong) return refuse(r, "the signature field is too long");
    if (f == Field::kEnd) return refuse(r, "the archive ends inside its signature block");
    r.signature = field.data();
    r.ended = true;
    return EntryOutcome::kEnd;
  }

  hashPending();
  if (discard) {
    // In skip mode the content is read and dropped, which keeps the stream in step for the next
    // entry.
    const Copy copy = copyContent(r, length, [](const uint8_t*, int32_t) { return true; });
    if (copy != Copy::kWhole) return refuse(r, "the archive ends inside the content of " + display);
    return EntryOutcome::kExtracted;
  }
  // A target ending in p2.l2, such as lib.p2.l2, is an archive of its own. It is decoded into the
  // same destination instead of being written.
  if (endsWith(target, "p2.l2")) return extractNested(r, length, display);
  const EntryOutcome written = extractFile(r, target, length, display);
  if (written != EntryOutcome::kExtracted || type != 2) return written;

  // Drops the three characters of .p2, so dir\a.jar.p2 becomes dir\a.jar.
  PackedFile packed{target, target.substr(0, target.size() - 3)};
  // A whole archive holds back unpack200 until its signature is checked. The launcher's own file
  // unpacks at once.
  if (r.mode == Mode::kArchive) {
    r.packed.push_back(std::move(packed));
  } else {
    unpack(packed);
  }
  return EntryOutcome::kExtracted;
}

void emptyDestination(const std::string& destination) {
  if (!removeDestinationContents(destination)) {
    logMessage("[Unarchiver] WARNING. Could not remove everything inside %s\n", destination.c_str());
  }
}

void reportRefusal(const std::string& destination, const std::string& why) {
  logMessage("%s", kStarLine);
  logMessage("[Unarchiver] ERROR - %s.\n", why.c_str());
  logMessage("[Unarchiver] Ommel will disregard this update.\n");
  // Skip mode passes an empty destination, so nothing is removed.
  if (!destination.empty()) emptyDestination(destination);
  logMessage("%s", kStarLine);
}

ArchiveOutcome refused(const std::string& destination, const std::string& why) {
  reportRefusal(destination, why);
  return ArchiveOutcome::kRefused;
}

bool signatureVerifies(EntryReader& r, hash_state& hash) {
  logMessage("[Unarchiver] Verifying signature\n");
  uint8_t digest[kMixedDigestBytes];
  // Finishes the digest over every hashed field and content byte.
  kx::mixed_done(&hash, digest);
  std::vector<uint8_t> signature;
  decodeHexText(r.signature, signature);
  logMessage("[Unarchiver] Produced a signature of length %d\n", static_cast<int>(signature.size()));
  // A signature that decodes to no bytes never verifies.
  return !signature.empty() &&
         verifyMixedSignature(signature.data(), static_cast<unsigned long>(signature.size()), digest);
}

// One buffer serves every own-file and skip reader, so such reads must not run at the same time on
// different threads.
std::vector<uint8_t>& processContentBuffer() {
  static std::vector<uint8_t> buffer(kContentBufferBytes);
  return buffer;
}

ArchiveScope ownFileScope() {
  ArchiveScope scope;
  scope.depth = 0;
  return scope;
}

} // namespace

void setArchiveLimits(const ArchiveLimits& limits) {
  std::lock_guard<std::mutex> hold(limitsLock);
  currentLimits = limits;
}

ArchiveLimits archiveLimits() {
  std::lock_guard<std::mutex> hold(limitsLock);
  return currentLimits;
}

// Skips leading whitespace, takes one sign, then reads digits up to the first non-digit. For
// example, "  -12" gives -12, "99999999999" gives 2147483647, "-99999999999" gives -2147483648 and
// "abc" gives 0.
int32_t parseNumberField(const char* text) {
  const char* p = text;
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  int64_t value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 + (*p - '0');
    // Clamped to INT32_MAX + 1 so that the negation below can reach INT32_MIN without overflowing.
    if (value > static_cast<int64_t>(INT32_MAX) + 1) value = static_cast<int64_t>(INT32_MAX) + 1;
  }
  if (negative) value = -value;
  // After the sign is applied, only positive values above INT32_MAX still need clamping.
  if (value > INT32_MAX) value = INT32_MAX;
  return static_cast<int32_t>(value);
}

ArchiveOutcome readArchiveInScope(RingBuffer* input, const std::string& destination, const ArchiveScope& scope,
                                  const StreamEndCheck& streamEnded) {
  logMessage("[Unarchiver] [START] Extracting archive %s\n", destination.c_str());
  std::fflush(stdout);
  hash_state hash;
  // This warning goes to stdout, not to the launcher log.
  if (!registerArchiveHashes()) {
    std::printf("WARNING: Error registering mixed hash");
    std::fflush(stdout);
  } else {
    kx::mixed_init(&hash);
  }
  std::vector<uint8_t> content(kContentBufferBytes);
  EntryReader r{input, destination, Mode::kArchive, &hash, content, scope};
  EntryOutcome outcome;
  // readEntry keeps returning kExtracted until the end record, the signature block, the end of the
  // stream or a refusal.
  while ((outcome = readEntry(r)) == EntryOutcome::kExtracted) {}
  if (outcome == EntryOutcome::kRefused) return refused(destination, r.refusal);
  // The stream stopped where an entry could begin, with no end record and no signature block.
  if (!r.ended) return refused(destination, "the archive ends before its end record");
  // An empty StreamEndCheck skips this test, and readArchive passes an empty one.
  if (streamEnded && !streamEnded()) {
    return refused(destination, "the compressed stream is damaged or ends before its end mark");
  }
  if (r.marker == -1) {
    // An archive without a signature block is accepted only when hasPublicKey is false.
    if (hasPublicKey()) return refused(destination, "the archive carries no signature");
  } else if (signatureVerifies(r, hash)) {
    logMessage("[Unarchiver] Archive signature verified.\n");
  } else {
    logMessage("%s", kStarLine);
    logMessage("[Unarchiver] ERROR - unable to verify signature of hash of archive.\n");
    logMessage("[Unarchiver] Ommel will disregard this update.\n");
    // Empties the destination as refused does, but with a message of its own.
    emptyDestination(destination);
    logMessage("%s", kStarLine);
    return ArchiveOutcome::kRefused;
  }
  // Only now is anything the archive brought run.
  for (const PackedFile& p : r.packed) unpack(p);
  logMessage("[Unarchiver] [END] Extracting archive %s\n", destination.c_str());
  return ArchiveOutcome::kAccepted;
}

ArchiveOutcome readArchive(RingBuffer* input, const std::string& destination) {
  return readArchiveInScope(input, destination, ArchiveScope{}, StreamEndCheck{});
}

int extractArchive(RingBuffer* input, const std::string& destination) {
  // A refused archive calls endProcess with kExitFatal. Otherwise the result is 0.
  if (readArchive(input, destination) == ArchiveOutcome::kRefused) endProcess(kExitFatal);
  return 0;
}

EntryOutcome readNextEntry(RingBuffer* input, const std::string& destination) {
  // No hash is given, so entries of the launcher's own file are not signature-checked here.
  EntryReader r{input, destination, Mode::kOwnFile, nullptr, processContentBuffer(), ownFileScope()};
  const EntryOutcome outcome = readEntry(r);
  if (outcome == EntryOutcome::kRefused) reportRefusal(destination, r.refusal);
  return outcome;
}

int extractNextEntry(RingBuffer* input, const std::string& destination) {
  const EntryOutcome outcome = readNextEntry(input, destination);
  if (outcome == EntryOutcome::kRefused) endProcess(kExitFatal);
  // Gives 0 for an extracted entry and -1 at the end of the entries. A refusal has already called
  // endProcess.
  return outcome == EntryOutcome::kExtracted ? 0 : -1;
}

void extractExpectedEntry(RingBuffer* input, const std::string& destination) {
  // Reaching the end here means an entry the bundle should hold is missing, which is fatal.
  if (extractNextEntry(input, destination) == 0) return;
  logStarred("[Unarchiver] The bundle ends before all of its entries were read\n");
  endProcess(kExitFatal);
}

EntryOutcome skipNextEntry(RingBuffer* input) {
  // With an empty destination nothing is created, and a refusal removes nothing.
  EntryReader r{input, std::string(), Mode::kDiscard, nullptr, processContentBuffer(), ownFileScope()};
  const EntryOutcome outcome = readEntry(r);
  if (outcome == EntryOutcome::kRefused) reportRefusal(std::string(), r.refusal);
  return outcome;
}
