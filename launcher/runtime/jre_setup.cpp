#include "runtime/jre_setup.h"

#include "archive/archive_reader.h"
#include "archive/unpack200.h"
#include "files/entry_kind.h"
#include "files/file_operations.h"
#include "files/folder_create.h"
#include "locations/versioned_folders.h"
#include "log/launcher_log.h"
#include "runtime/runtime_files.h"
#include "runtime/version_query.h"
#include "startup/process_exit.h"

namespace {

std::string setUpOfflineJre(const JreSetupContext& context) {
  logStartBanner("Extracting Offline JRE");
  logMessage("[Extractor] We want to query the JRE version to enable proxy detection.\n");
  queryJreVersion(context.jreName, context.guFolder, context.updateUrl);
  const std::string jreTemp = temporaryFolderName(context.masterFolder);
  createFolderIfMissing(jreTemp);
  const std::string jreFolder = versionedFolderName(context.masterFolder, context.jreName, context.tailJreVersion);
  logMessage("[Extractor] Offline installer - no need to download JRE, will extract\n");
  setUnpack200Path(locateUnpack200(jreTemp));
  logMessage("[Extractor] UP200 path is %s\n", unpack200Path().c_str());
  logMessage("[Extractor] Extracting JRE archive...\n");
  extractExpectedEntry(context.tailStream, jreTemp);
  logMessage("[Extractor] Extracted JRE %s\n", context.jreName.c_str());
  logMessage("[Extractor] Regenerating jsa...\n");
  regenerateClassDataArchive(jreTemp);
  logEndBanner("Extracting Offline JRE");

  renameFolderOrEnd(jreFolder, jreTemp);
  logMessage("[Extractor] Renamed JRE folder to %s\n", jreFolder.c_str());
  logMessage("[Extractor] JRE setup. Overriding cacerts.\n");
  applyCacertsOverride(context.cacertsOverride, jreFolder);
  return jreFolder;
}

} // namespace

std::string setUpJre(const JreSetupContext& context) {
  logMessage("[Extractor] Setting up a JRE\n");
  if (!context.tailJreVersion.empty()) return setUpOfflineJre(context);
  logStartBanner("Setting up online JRE");
  logMessage("[Extractor] A runtime from the system or the update server is not built into this launcher; the run "
             "cannot go on\n");
  endProcess(kExitFatal);
}

void discardJreEntry(const JreSetupContext& context) {
  logMessage("[Extractor] A JRE is installed already; skipping the bundle's JRE entry\n");
  // Read past, not unpacked: nothing of a runtime that is not used is written or run.
  if (skipNextEntry(context.tailStream) != EntryOutcome::kExtracted) {
    logStarred("[Extractor] The bundle's JRE entry cannot be read past\n");
    endProcess(kExitFatal);
  }
}
