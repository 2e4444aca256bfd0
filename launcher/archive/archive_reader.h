// Extracting archive streams: entries of folders and files read in stream order from a RingBuffer,
// hashed with the mixed hash up to the signature block, which is verified at the end.
//
// Archives fail closed. With a public key loaded, an archive is accepted only with a signature
// block whose signature verifies over exactly the bytes before it; nested archives are archives in
// their own right. Whatever the key, a stream that ends before the archive's end record or inside an
// entry, a compressed stream that is damaged or cut short, a file that cannot be written whole, an
// unsafe name and an archive beyond the limits below refuse the archive, which leaves its
// destination empty. pack200 entries are kept as they arrive and unpacked only once their archive
// has been accepted.
#pragma once

#include <cstdint>
#include <string>

#include "stream/ring_buffer.h"

constexpr int32_t kTypeFieldCapacity = 1024;
constexpr int32_t kNameFieldCapacity = 1024;
constexpr int32_t kNumberFieldCapacity = 40;
constexpr int32_t kSignatureFieldCapacity = 4096;
constexpr int32_t kContentBufferBytes = 1048576;

// A bundle entry is an archive of level 1, an archive inside it level 2; deeper ones are refused.
constexpr int kMaxArchiveNesting = 2;

// What one archive may write, nested archives included, before its signature could be checked.
// The defaults are far above any real runtime or application.
struct ArchiveLimits {
  int64_t maxBytes;   // content bytes written to files
  int64_t maxEntries; // entries of every kind
};
constexpr ArchiveLimits kDefaultArchiveLimits{INT64_C(2) * 1024 * 1024 * 1024, 100000};

// Process-wide; set before any archive is read (tests lower them to show the refusal).
void setArchiveLimits(const ArchiveLimits& limits);
ArchiveLimits archiveLimits();

enum class ArchiveOutcome { kAccepted, kRefused };

// Reads the whole archive; on refusal it logs why, empties destination and reports kRefused.
ArchiveOutcome readArchive(RingBuffer* input, const std::string& destination);

// readArchive, ending the process with exit code 1 on refusal. Returns 0.
int extractArchive(RingBuffer* input, const std::string& destination);

enum class EntryOutcome { kExtracted, kEnd, kRefused };

// One entry of the launcher's own file (or its end) without hashing: the file's own signature
// covers it, so a pack200 entry is unpacked at once. A nested archive is read as a whole archive
// under the rules above. A refused entry empties destination.
EntryOutcome readNextEntry(RingBuffer* input, const std::string& destination);

// readNextEntry: 0 for an entry, -1 at the end; a refused entry ends the process with exit code 1.
int extractNextEntry(RingBuffer* input, const std::string& destination);

// extractNextEntry for an entry the bundle must carry: a stream that ends instead is a damaged
// bundle, and the run ends with exit code 1.
void extractExpectedEntry(RingBuffer* input, const std::string& destination);

// Reads one entry and throws it away unread by anything: nothing is created and nothing runs.
EntryOutcome skipNextEntry(RingBuffer* input);

// The number rule of number fields: leading white space, optional sign, digits up to the first
// other character; no digits reads 0; the value saturates to signed 32 bits.
int32_t parseNumberField(const char* text);
