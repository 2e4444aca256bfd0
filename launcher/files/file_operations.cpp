/*
 * Implements the launcher's file tests and folder operations on top of openFile, listFolder,
 * isLinkEntry and removeFolderEntry. Copies share one chunk buffer and report a short read or
 * write as failure. CopyFolder and DeleteFolder recurse through listFolder, skip dot entries and
 * treat links as leaves. renameFolder tries a plain rename, then alternating moves and renames,
 * and finally CopyFolder, so a failed copy has to clean up a folder it created.
 */
#include "files/file_operations.h"

#include <sys/stat.h>

#include <cerrno>
#include <vector>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

#include "files/entry_kind.h"
#include "files/file_open.h"
#include "files/folder_create.h"
#include "files/folder_listing.h"
#include "files/working_folder.h"
#include "locations/path_join.h"
#include "log/launcher_log.h"
#include "startup/process_exit.h"

namespace {

// Each fread asks for up to 50000 bytes; a shorter read marks the end of the source or an error.
constexpr size_t kCopyChunk = 50000;
// One buffer for every copy: copies run only on the main thread.
std::vector<char> copyBuffer(kCopyChunk);

// Matches "." and "..", and also any one- or two-character name that starts with a dot, such as
// ".a".
bool isDotEntry(const std::string& name) { return name.size() <= 2 && !name.empty() && name[0] == '.'; }

bool isFolder(const std::string& path) { return listFolder(path).has_value(); }

// False when a read or a write fails, so that a short copy is never taken for a whole one.
bool copyStream(std::FILE* source, std::FILE* target) {
  for (;;) {
    const size_t got = std::fread(copyBuffer.data(), 1, kCopyChunk, source);
    // Writing zero bytes after an empty read succeeds. A source that ends exactly on a chunk
    // boundary therefore finishes on the next pass with got 0.
    if (std::fwrite(copyBuffer.data(), 1, got, target) != got) return false;
    if (got < kCopyChunk) return std::ferror(source) == 0;
  }
}

// Copies and closes both; the target's close writes what the stream still buffers, so it can fail too.
bool copyAndClose(std::FILE* source, std::FILE* target) {
  const bool copied = copyStream(source, target);
  // The source is closed first and its close result is ignored; only the target's close can lose
  // data.
  std::fclose(source);
  const bool closed = std::fclose(target) == 0;
  return copied && closed;
}

void discardFile(const std::string& path) { std::remove(systemPath(path).c_str()); }

} // namespace

bool fileExists(const std::string& path) {
  std::FILE* file = openFile(path, "rb");
  bool exists = file != nullptr;
  if (file) {
    struct stat info {};
    // Some systems open folders for reading; a folder is no file here.
    if (stat(systemPath(path).c_str(), &info) == 0 && (info.st_mode & S_IFMT) == S_IFDIR) exists = false;
    std::fclose(file);
  }
  logMessage(exists ? "[Utils] File exists: %s\n" : "[Utils] File does NOT exist: %s\n", path.c_str());
  return exists;
}

bool canReadAndWrite(const std::string& path) {
  logMessage("Checking if %s exists\n", path.c_str());
#if defined(_WIN32)
  // On Windows the path goes to _access unconverted, while elsewhere it passes through systemPath
  // first; mode 6 asks for both read and write.
  return _access(path.c_str(), 6) == 0;
#else
  return access(systemPath(path).c_str(), R_OK | W_OK) == 0;
#endif
}

void copyFile(const std::string& target, std::FILE* source) {
  std::FILE* out = openFile(target, "wb");
  if (!out) {
    logMessage("[Extractor] *************************** Unable to open destination file for copy %s\n", target.c_str());
    return;
  }
  // After a failed copy both streams are already closed, so only the target file is left to
  // remove.
  if (!copyAndClose(source, out)) {
    // A cut copy would be taken for the whole file by every later run.
    logMessage("[Extractor] *************************** Unable to write the copy %s\n", target.c_str());
    discardFile(target);
  }
}

// Walks source once and creates each subfolder in target before recursing into it. The first
// failure returns at once and leaves whatever was already copied in target.
int CopyFolder(const std::string& source, const std::string& target) {
  const auto entries = listFolder(source);
  if (!entries) {
    logMessage("[CopyFolder] SourceDir from '%s' is NULL\n", source.c_str());
    return 1;
  }
  for (const std::string& name : *entries) {
    if (isDotEntry(name)) continue;
    const std::string from = joinPath(source, name);
    const std::string to = joinPath(target, name);
    // Links are checked before isFolder, so a link to a folder is skipped rather than copied
    // through.
    if (isLinkEntry(from)) {
      logMessage("[CopyFolder] Not following the link %s\n", from.c_str());
      continue;
    }
    if (isFolder(from)) {
      logMessage("[CopyFolder] Copying DIR %s\n", to.c_str());
      if (!createFolderIfMissing(to)) {
        logMessage(
            "[CopyFolder] *************************** Failed to copy %s to %s (could not create target folder)\n",
            from.c_str(), to.c_str());
        return 1;
      }
      const int result = CopyFolder(from, to);
      if (result != 0) {
        logMessage("[CopyFolder] *************************** Failed to copy %s to %s\n", from.c_str(), to.c_str());
        return result;
      }
      continue;
    }
    logMessage("[CopyFolder] Copying FILE %s\n", to.c_str());
    std::FILE* in = openFile(from, "rb");
    if (!in) {
      logMessage("[CopyFolder] *************************** Unable to open source file for copy %s\n", from.c_str());
      return 1;
    }
    std::FILE* out = openFile(to, "wb");
    if (!out) {
      std::fclose(in);
      logMessage("[CopyFolder] *************************** Unable to open destination file for copy %s\n", to.c_str());
      return 1;
    }
    if (!copyAndClose(in, out)) {
      logMessage("[CopyFolder] *************************** Unable to write the copy %s\n", to.c_str());
      return 1;
    }
  }
  return 0;
}

// Failures below the top level are only logged: the walk goes on and still returns 0, so 1 means
// only that this folder could not be listed.
int DeleteFolder(const std::string& folder) {
  const auto entries = listFolder(folder);
  if (!entries) {
    logMessage("[DeleteFolder] Deleting from '%s' is NULL\n", folder.c_str());
    return 1;
  }
  for (const std::string& name : *entries) {
    if (isDotEntry(name)) continue;
    const std::string path = joinPath(folder, name);
    if (isLinkEntry(path)) {
      // A junction or link: remove the link only, never what it points to.
      logMessage("Deleting LINK %s\n", path.c_str());
      // removeFolderEntry is tried first; when it fails, std::remove is tried on the same path.
      if (!removeFolderEntry(path) && std::remove(systemPath(path).c_str()) != 0) {
        logMessage("Failed to delete %s\n", path.c_str());
      }
    } else if (isFolder(path)) {
      logMessage("Deleting DIR %s\n", path.c_str());
      // A subfolder is removed only after its own contents were deleted; one that could not be
      // listed is left in place.
      if (DeleteFolder(path) == 0) {
        removeFolderEntry(path);
      } else {
        logMessage("Failed to delete %s\n", path.c_str());
      }
    } else {
      logMessage("Deleting FILE %s\n", path.c_str());
      if (std::remove(systemPath(path).c_str()) != 0) logMessage("Failed to delete file %s\n", path.c_str());
    }
  }
  return 0;
}

bool renameFolder(const std::string& target, const std::string& source) {
  logMessage("[Extractor] Working dir is '%s'\n", currentWorkingFolder().c_str());
  const std::string from = systemPath(source);
  const std::string to = systemPath(target);
  if (std::rename(from.c_str(), to.c_str()) == 0) {
    logMessage("[Rename] File '%s' renamed to '%s'\n", source.c_str(), target.c_str());
    return true;
  }
  // Each pass waits 50 ms, tries moveReplacing, then waits 300 ms more and retries the plain
  // rename. Ten failed passes therefore take at least 3.5 seconds before the copy fallback starts.
  for (int attempt = 0; attempt < 10; ++attempt) {
    logMessage("[Rename] Could not rename '%s' to '%s' [%d]\n", source.c_str(), target.c_str(), errno);
    sleepMilliseconds(50);
    logMessage("[Rename] Windows - this FS seems to not supported renaming. Trying alternative method...\n");
    if (moveReplacing(source, target)) {
      logMessage("[Rename] MoveFileEx worked. Assuming success.\n");
      logMessage("[Rename] File '%s' renamed to '%s'\n", source.c_str(), target.c_str());
      return true;
    }
    logSystemError("Extractor", "MoveFileEx");
    sleepMilliseconds(300);
    if (std::rename(from.c_str(), to.c_str()) == 0) {
      logMessage("[Rename] File '%s' renamed to '%s'\n", source.c_str(), target.c_str());
      return true;
    }
  }
  logMessage("[Rename] [FAIL] Could not rename '%s' to '%s' [%d]\n", source.c_str(), target.c_str(), errno);
  logMessage("[Rename] Can do no better than a copy on this filesystem\n");
  // Recorded before createFolderIfMissing, because afterwards the target would list as a folder
  // either way, and a folder that existed beforehand must not be discarded.
  const bool targetIsNew = !isFolder(target);
  createFolderIfMissing(target);
  logMessage("[Rename] Created folder %s\n", target.c_str());
  if (CopyFolder(source, target) != 0) {
    logMessage("[Rename] Copy failed too! Severe filesystem issues.\n");
    // A part copy under the target's name would pass for the complete folder in every later run.
    if (targetIsNew) discardFolder(target);
    return false;
  }
  logMessage("[Rename] Copied %s to %s\n", source.c_str(), target.c_str());
  return true;
}

void renameFolderOrEnd(const std::string& target, const std::string& source) {
  if (renameFolder(target, source)) return;
  logStarred("Unable to put %s in place\n", target.c_str());
  endProcess(kExitFatal);
}

void discardFolder(const std::string& folder) {
  // The contents are deleted first, then the folder entry itself; DeleteFolder's result is not
  // checked.
  DeleteFolder(folder);
  removeFolderEntry(folder);
}
