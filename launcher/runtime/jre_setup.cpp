/*
 * Provides the private runtime folder in one of three ways, chosen in setUpJre. It is unpacked
 * from the bundle when the bundle states a runtime version, otherwise copied from a system runtime
 * found by JRESearch, otherwise downloaded from the update URL. Every way fills a fresh temporary
 * folder, and the unpacked and downloaded ones also get their class-data archive regenerated. All
 * are then renamed into the versioned folder and given the cacerts override. Failures that leave
 * no runtime end the process with kExitFatal; the download steps first close the splash unless
 * quiet.
 */
#include "runtime/jre_setup.h"

#include "archive/archive_reader.h"
#include "archive/unpack200.h"
#include "files/entry_kind.h"
#include "files/file_operations.h"
#include "files/folder_create.h"
#include "locations/versioned_folders.h"
#include "log/launcher_log.h"
#include "runtime/jre_search.h"
#include "runtime/runtime_files.h"
#include "runtime/version_file.h"
#include "runtime/version_query.h"
#include "signature/signature_check.h"
#include "splash/splash_screen.h"
#include "startup/process_exit.h"
#include "stream/download_pipelines.h"

namespace {

// The finished runtime renamed into its versioned folder, with the bundle's certificates.
std::string placeJreFolder(const JreSetupContext& context, const std::string& jreFolder, const std::string& jreTemp) {
  // renameFolderOrEnd either places jreTemp as jreFolder or ends the run, so the cacerts override
  // is only ever applied to a placed folder.
  renameFolderOrEnd(jreFolder, jreTemp);
  logMessage("[Extractor] Renamed JRE folder to %s\n", jreFolder.c_str());
  logMessage("[Extractor] JRE setup. Overriding cacerts.\n");
  applyCacertsOverride(context.cacertsOverride, jreFolder);
  return jreFolder;
}

std::string setUpOfflineJre(const JreSetupContext& context) {
  logStartBanner("Extracting Offline JRE");
  logMessage("[Extractor] We want to query the JRE version to enable proxy detection.\n");
  // Its result is not used here, and it runs before any folder is made.
  queryJreVersion(context.jreName, context.guFolder, context.updateUrl);
  const std::string jreTemp = temporaryFolderName(context.masterFolder);
  createFolderIfMissing(jreTemp);
  // Named after the bundle's own version, i.e. Ommel-<jreName>-<tailJreVersion>-complete in the
  // master folder.
  const std::string jreFolder = versionedFolderName(context.masterFolder, context.jreName, context.tailJreVersion);
  logMessage("[Extractor] Offline installer - no need to download JRE, will extract\n");
  // jreTemp is still empty at this point, so the path names the tool the extraction is to write
  // there.
  setUnpack200Path(locateUnpack200(jreTemp));
  logMessage("[Extractor] UP200 path is %s\n", unpack200Path().c_str());
  logMessage("[Extractor] Extracting JRE archive...\n");
  extractExpectedEntry(context.tailStream, jreTemp);
  logMessage("[Extractor] Extracted JRE %s\n", context.jreName.c_str());
  logMessage("[Extractor] Regenerating jsa...\n");
  // Runs on jreTemp before the rename, limited to kRuntimeStepTimeoutMs; its outcome does not stop
  // the setup.
  regenerateClassDataArchive(jreTemp);
  logEndBanner("Extracting Offline JRE");
  return placeJreFolder(context, jreFolder, jreTemp);
}

// Finalise: a runtime with a version is placed; without one there is nothing to run on.
std::string finaliseJre(const JreSetupContext& context, const std::string& version, const std::string& jreTemp) {
  // Hit only when no runtime was obtained; the process ends here and the function does not return.
  if (version.empty()) {
    logStarred("[JREDownload] Failed to detect or download a JRE (no jre version)\n");
    endProcess(kExitFatal);
  }
  logMessage("[JREDownload] Finalising setup of new JRE %s\n", version.c_str());
  // For a copied runtime the version is kCopiedJreVersion, giving
  // Ommel-<jreName>-00000000000-complete.
  const std::string jreFolder = versionedFolderName(context.masterFolder, context.jreName, version);
  logEndBanner("Setting up online JRE");
  return placeJreFolder(context, jreFolder, jreTemp);
}

// The callers below rely on [[noreturn]]: for instance, url->c_str() is reached only when url
// holds a value.
[[noreturn]] void endDownload(const JreSetupContext& context, const char* starred) {
  if (!context.quiet) endSplashGraphics();
  logStarred("%s", starred);
  endProcess(kExitFatal);
}

// The version the update server names. Its text becomes a folder name and part of a URL, so a
// version that is not a plain short name ends the run before either is made.
std::string downloadJreVersion(const JreSetupContext& context) {
  logMessage("[JREDownload] Failed to pick up any existing system JRE, will download\n");
  const std::optional<std::string> url = jreVersionFileUrl(context.updateUrl, context.jreName);
  if (!url) endDownload(context, "[JREDownload] Failed to download JRE version file\n");
  const std::string path = jreVersionFilePath(context.guFolder, context.jreName);
  if (!context.quiet) showSplash();
  logMessage("[JREDownload] Fetching JRE Version from %s\n", url->c_str());
  logMessage("[JREDownload] Saving into %s\n", path.c_str());
  if (!streamDownloadToFile(*url, path)) endDownload(context, "[JREDownload] Failed to download JRE version file\n");
  setSplashProgress(-1);
  logMessage("[JREDownload] JRE version downloaded OK [%s]\n", path.c_str());
  const JreVersion version = readJreVersionFile(path);
  // An unreadable file and a readable but unusable version end the run with different starred
  // lines; only kValid text is returned.
  if (version.status == JreVersionStatus::kUnreadable) {
    endDownload(context, "[JREDownload] Failed to download JRE version file\n");
  }
  if (version.status != JreVersionStatus::kValid) {
    endDownload(context, "[JREDownload] The JRE version file does not hold a usable version\n");
  }
  return version.text;
}

// Downloads, verifies and unpacks the runtime archive of version into a new temporary folder.
std::string downloadJre(const JreSetupContext& context, const std::string& version) {
  // Nothing downloaded runs unverified, and without a key nothing can be verified.
  if (!hasPublicKey()) {
    endDownload(context, "[JREDownload] This launcher has no public key, so it cannot accept a downloaded JRE\n");
  }
  // updateUrl is used as a plain prefix with no separator added:
  // <updateUrl>Ommel-<jreName>-<version>-archive.p2.l2.
  const std::string url = context.updateUrl + "Ommel-" + context.jreName + "-" + version + "-archive.p2.l2";
  // A URL of kUrlCapacity bytes or more ends the run before any folder is created.
  if (url.size() >= kUrlCapacity) endDownload(context, "[JREDownload] The JRE archive URL is too long\n");
  const std::string jreTemp = temporaryFolderName(context.masterFolder);
  createFolderIfMissing(jreTemp);
  setUnpack200Path(locateUnpack200(jreTemp));
  if (!context.quiet) showSplash();
  logMessage("[JREDownload] Extracting JRE archive to %s\n", jreTemp.c_str());
  // On a failed download or unpack, the partly filled temporary folder is discarded before the
  // process ends.
  if (!streamDownloadAndUnarchive(url, jreTemp)) {
    logMessage("[JREDownload] Failed to download and extract JRE archive.\n");
    discardFolder(jreTemp);
    endProcess(kExitFatal);
  }
  logMessage("[JREDownload] Regenerating jsa...\n");
  regenerateClassDataArchive(jreTemp);
  logMessage("[JREDownload] Downloaded JRE is now ready.\n");
  return jreTemp;
}

std::string setUpOnlineJre(const JreSetupContext& context) {
  logStartBanner("Setting up online JRE");
  JreSearchResult found;
  // With skipSystemJre set, found stays empty and the code goes straight to the download.
  if (context.skipSystemJre) {
    logMessage("[Extractor] Online installer - no stored JRE. Skipping system JRE.\n");
  } else {
    logMessage("[Extractor] Online installer - no stored JRE, will check for compatible system JRE\n");
    // Brace initialisation follows JreSearchRequest's field order (autotest, javaVersion,
    // masterFolder, compatibilityTest), so reordering those fields would change this call.
    found = JRESearch(
        JreSearchRequest{context.autotest, context.javaVersion, context.masterFolder, context.compatibilityTest});
  }
  if (!found.version.empty()) {
    logMessage("[Extractor] We are copying the JRE. We want to query the JRE version to enable proxy detection.\n");
    queryJreVersion(context.jreName, context.guFolder, context.updateUrl);
    return finaliseJre(context, found.version, found.jreTemp);
  }
  // Reached when no system runtime was copied, including when JRESearch's copy failed.
  const std::string version = downloadJreVersion(context);
  const std::string jreTemp = downloadJre(context, version);
  return finaliseJre(context, version, jreTemp);
}

} // namespace

std::string setUpJre(const JreSetupContext& context) {
  logMessage("[Extractor] Setting up a JRE\n");
  // A non-empty tailJreVersion alone selects the offline way.
  if (!context.tailJreVersion.empty()) return setUpOfflineJre(context);
  return setUpOnlineJre(context);
}

void discardJreEntry(const JreSetupContext& context) {
  logMessage("[Extractor] A JRE is installed already; skipping the bundle's JRE entry\n");
  // Read past, not unpacked: nothing of a runtime that is not used is written or run.
  if (skipNextEntry(context.tailStream) != EntryOutcome::kExtracted) {
    logStarred("[Extractor] The bundle's JRE entry cannot be read past\n");
    endProcess(kExitFatal);
  }
}
