/*
 * Rewrites one byte of a PE file in place: the subsystem field, set to the windowed value. The
 * field is found through peSignatureEnd and must be readable before it is overwritten, and the new
 * byte is read back for the log. A file that cannot be opened or has no readable field ends the
 * run.
 */
#include "files/subsystem_patch.h"

#include <cstdint>

#include "bundle/marker_search.h"
#include "files/file_open.h"
#include "files/pe_header.h"
#include "log/launcher_log.h"
#include "startup/process_exit.h"

namespace {

constexpr int64_t kSubsystemOffset = 88; // 20 bytes of file header, 68 into the optional header
constexpr unsigned char kWindowedSubsystem = 2;

// Gives EOF both for a failed seek and for a read past the end, so one check covers both cases.
int readByteAt(std::FILE* file, int64_t offset) { return seekFileTo(file, offset) ? std::fgetc(file) : EOF; }

} // namespace

void patchWindowsSubsystem(const std::string& path) {
  logMessage("[Windows Subsystem] Fixing %s\n", path.c_str());
  std::FILE* file = openFile(path, "r+b");
  if (!file) {
    logMessage("[Windows Subsystem] Could not open file %s\n", path.c_str());
    endProcess(kExitFatal);
  }
  logMessage("[Windows Subsystem] Opened %s\n", path.c_str());
  const int64_t n = peSignatureEnd(file);
  const int before = n < 0 ? EOF : readByteAt(file, n + kSubsystemOffset);
  if (n < 0 || before == EOF) {
    logMessage("Could not find marker: %s\n", "SS edit - PE sig");
    std::fclose(file);
    endProcess(kExitFatal);
  }
  logMessage("[Windows Subsystem] Found marker OK at %d [+%d = %d]\n", static_cast<int>(n),
             static_cast<int>(kSubsystemOffset), static_cast<int>(n + kSubsystemOffset));
  logMessage("[Windows Subsystem] Skipped to relevant spot %d\n", static_cast<int>(n + kSubsystemOffset));
  logMessage("[Windows Subsystem] Was %02X\n", before);
  // A seek is required between reading the old byte and this write on an update stream.
  seekFileTo(file, n + kSubsystemOffset);
  std::fputc(kWindowedSubsystem, file);
  std::fflush(file);
  logMessage("[Windows Subsystem] Now %02X\n", readByteAt(file, n + kSubsystemOffset));
  std::fflush(file);
  std::fclose(file);
}
