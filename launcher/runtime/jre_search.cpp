/*
 * Looks for an installed Java runtime under PROGRAMFILES, highest numbered folder first, and
 * copies the first usable one into a temporary folder of the master folder. A candidate needs its
 * launcher executable and unpack200 and a major version at least the requested one. It must also
 * pass a compatibility launch, from the newest Ommel app folder, that exits with
 * kCompatibleExitCode. A failed copy ends the search with an empty result.
 */
#include "runtime/jre_search.h"

#include <cstdlib>

#include "files/file_operations.h"
#include "files/folder_create.h"
#include "locations/path_join.h"
#include "locations/versioned_folders.h"
#include "log/launcher_log.h"
#include "runtime/java_check.h"
#include "runtime/runtime_files.h"
#include "startup/process_exit.h"

namespace {

constexpr size_t kCandidateCapacity = 5000;

void logExists(const std::string& path, const char* what) {
  logMessage("[JRESearch] JRE %s %s\n", what, fileExists(path) ? "exists" : "does NOT exist");
}

bool versionIsEnough(const std::string& found, const std::string& required) {
  logMessage("[Extractor] Checking JRE version requirements: %s vs required %s\n", found.c_str(), required.c_str());
  // atoi gives 0 for empty or non-numeric text, so an empty javaVersion accepts any runtime.
  // Example: found "8" against required "11" fails, while a found "0" passes only when the
  // required text converts to 0 or less.
  return std::atoi(found.c_str()) >= std::atoi(required.c_str());
}

bool passesCompatibilityTest(const JreSearchRequest& request, const std::string& executable) {
  // A missing Ommel app folder ends the whole process rather than just rejecting this candidate.
  const auto gu = PickFolder(request.masterFolder, "Ommel");
  if (!gu) {
    logMessage("[JRESearch] ********************* No latest App version even after download!\n");
    endProcess(kExitFatal);
  }
  // The test is the caller's launch with only these four fields replaced, so the candidate's
  // executable runs the compatibility class from the app folder.
  LaunchRequest test = request.compatibilityTest;
  test.masterFolder = request.masterFolder;
  test.appFolderName = *gu;
  test.jreName = executable;
  test.launchClass = kLaunchCompatibilityTest;
  return launchApplication(test) == kCompatibleExitCode;
}

} // namespace

JreSearchResult JRESearch(const JreSearchRequest& request) {
  // An unset PROGRAMFILES is joined as an empty text.
  const char* programFiles = std::getenv("PROGRAMFILES");
  const std::string javaFolder =
      joinPath(programFiles ? programFiles : "", request.autotest ? "Java_KXAutoTest" : "Java");
  // The loop tries 16 candidates, jre20 down to jre5. The number is appended after joinPath, e.g.
  // Java plus jre and 11 gives ...Java\jre11.
  for (int n = 20; n >= 5; --n) {
    logMessage("[JRESearch] Checking for JRE %d\n", n);
    const std::string candidate = joinPath(javaFolder, "jre") + std::to_string(n);
    if (candidate.size() >= kCandidateCapacity) {
      logMessage("[JRESearch] The candidate path is longer than %u bytes; skipped\n",
                 static_cast<unsigned>(kCandidateCapacity - 1));
      continue;
    }
    const std::string up200 = locateUnpack200(candidate);
    const std::string executable = runtimeLauncherExecutable(candidate);
    const std::string java = joinPaths({candidate, "bin", "java.exe"});
    logMessage("[JRESearch] Looking at JRE %s\n", executable.c_str());
    logExists(executable, "binary");
    logExists(up200, "up200");
    // The version comes from bin\java.exe, while the executable checked and later tested is
    // windowslauncher.exe or javaw.exe.
    const bool usable = versionIsEnough(JavaCheck(java), request.javaVersion);
    logMessage("[JRESearch] JRE version is %s\n", usable ? "OK" : "NOT OK");
    if (!fileExists(executable) || !fileExists(up200) || !usable) {
      logMessage("[JRESearch] JRE does not exist or does not have unpack200\n");
      continue;
    }
    logMessage("[JRESearch] JRE unpack200 exists %s\n", executable.c_str());
    // The compatibility launch runs only after the cheaper file and version checks have passed.
    if (!passesCompatibilityTest(request, executable)) {
      logMessage("[JRESearch] JRE failed compatibility test\n");
      continue;
    }
    logMessage("[JRESearch] JRE is valid, copying...\n");
    const std::string jreTemp = temporaryFolderName(request.masterFolder);
    createFolderIfMissing(jreTemp);
    // On a copy failure the partial copy is discarded and an empty result returns at once. Older
    // candidates are not tried, and setUpOnlineJre then downloads instead.
    if (CopyFolder(candidate, jreTemp) != 0) {
      logMessage("[JRESearch] JRE copy failed, cannot pick up existing JRE\n");
      discardFolder(jreTemp);
      return {};
    }
    logMessage("[JRESearch] JRE copied to %s OK\n", jreTemp.c_str());
    logMessage("[JRESearch] Copied JRE version is %s\n", kCopiedJreVersion);
    // The result carries the fixed kCopiedJreVersion, not the runtime's own version, because it
    // only names the folder.
    return JreSearchResult{kCopiedJreVersion, jreTemp};
  }
  return {};
}
