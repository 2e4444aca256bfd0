#include "startup/startup_sequence.h"

#include "archive/archive_reader.h"
#include "archive/unpack200.h"
#include "bundle/bundle_markers.h"
#include "bundle/dynamic_properties.h"
#include "bundle/folder_name.h"
#include "bundle/marker_search.h"
#include "bundle/property_block.h"
#include "bundle/splash_override.h"
#include "bundle/tail_fields.h"
#include "download/http_downloader.h"
#include "download/proxy_settings.h"
#include "files/file_operations.h"
#include "files/folder_create.h"
#include "files/folder_listing.h"
#include "files/subsystem_patch.h"
#include "files/working_folder.h"
#include "launch/app_launch.h"
#include "locations/location_system.h"
#include "locations/path_join.h"
#include "locations/shared_folder.h"
#include "locations/versioned_folders.h"
#include "log/launcher_log.h"
#include "runtime/jre_name_override.h"
#include "runtime/jre_setup.h"
#include "runtime/runtime_files.h"
#include "signature/signature_check.h"
#include "splash/splash_screen.h"
#include "startup/process_exit.h"
#include "startup/update_decision.h"

namespace {

// Everything the sequence holds for the whole run; the later stages add their fields here.
struct StartupState {
  StartupArguments startup;
  std::string absolutePath;
  PropertyBlock properties;
  DynamicSettings dynamic;
  TailFields tail;
  RingBuffer* tailStream = nullptr; // open until the launch: the archive entries follow the fields
  std::string effectiveUpdateUrl;
  bool silent = false;
  std::string sharedFolder;
  std::string masterFolder;
  std::string jreName;
  Inventory inventory;
  // The working folders of an extracting run.
  std::string guFolder;
  std::string guTemp;
  std::string appFolder;
  std::string appTemp;
  std::string jreFolder;
  std::string cacertsOverride;
  std::string splashPicture;
};

// S1: process-wide settings start cleared; the splash graphics start on systems that draw pictures.
void prepareProcess(StartupState&) {
  clearPublicKey();
  setUnpack200Preparation(patchWindowsSubsystem);
  initSplashGraphics();
}

// S2
void resolveAbsolutePath(StartupState& state) {
  state.absolutePath = absoluteLauncherPath(state.startup.invocationPath, currentWorkingFolder());
  logMessage("[Extractor] The absolute wrapper path is %s\n", state.absolutePath.c_str());
  logMessage("[Extractor] The executable name is %s\n", state.startup.invocationPath.c_str());
}

// S3 to S5
void readParamsArea(StartupState& state) {
  RingBuffer* params = openMarkedStream(state.startup.invocationPath, paramsMarker(), "Params");
  logMessage("[Extractor] Found Params marker. Extracting now...\n");
  state.properties = makePropertyBlock();
  readDynamicProperties(params, state.properties, state.dynamic);
  if (state.startup.prepareOnly) {
    logMessage("[Extractor] This is an elevated run purely to prepare an installation. Will not show UI or launch an "
               "app\n");
  }
}

// S7
void chooseUpdateUrl(StartupState& state) {
  if (state.tail.updateUrl == "D") {
    state.effectiveUpdateUrl = state.dynamic.updateUrl.value_or("");
    logMessage("[Extractor] Will use Dynamic Update URL: %s\n", state.effectiveUpdateUrl.c_str());
  } else {
    state.effectiveUpdateUrl = state.tail.updateUrl;
    logMessage("[Extractor] Will use Static Update URL: %s\n", state.effectiveUpdateUrl.c_str());
  }
}

// S8
void decideSilent(StartupState& state) {
  state.silent = state.dynamic.silent;
  if (!state.silent && !state.tail.silentParameter.empty()) {
    for (const std::string& word : state.startup.arguments) {
      if (word == state.tail.silentParameter) state.silent = true;
    }
  }
  logMessage("[Extractor] Is silent install is %d\n", state.silent ? 1 : 0);
  // A proxy's request for credentials goes to the user only when someone may be there to answer.
  setCredentialPromptsAllowed(!state.silent && !state.startup.prepareOnly);
}

// S10: a tail that ended before the key field hands over no value at all, which logs differently
// from an empty one.
void importArchiveSigningKey(const StartupState& state) {
  loadPublicKey(state.tail.publicKey ? state.tail.publicKey->c_str() : nullptr);
}

// S12
void normaliseUpdateUrl(StartupState& state) {
  std::string& url = state.effectiveUpdateUrl;
  logMessage("[Extractor] Update URL is currently '%s'\n", url.c_str());
  if (!url.empty() && url.back() != '/') url += '/';
  logMessage("[Extractor] Update URL is now '%s'\n", url.c_str());
}

// S6 to S13: tail fields, update URL, silent flag, static properties, public key, shared and master
// folders, run log.
void readTailAndOpenLog(StartupState& state) {
  logMessage("\n");
  logStartBanner("Extracting wrapper tail");
  state.tailStream = openMarkedStream(state.startup.invocationPath, tailMarker(), "Tail");
  state.tail = readTailFields(state.tailStream);
  // The application name names the master folder and the App's versioned folders.
  if (!isSafeFolderName(state.tail.appName)) endOnUnsafeFolderName("app_name", state.tail.appName);
  chooseUpdateUrl(state);
  decideSilent(state);
  logEndBanner("Extracting tail");
  logMessage("[Extractor] Setting up static properties\n");
  appendStaticProperties(state.properties, state.tail, state.silent);
  importArchiveSigningKey(state);
  state.sharedFolder = sharedFolderOrEnd(state.tail.installType, systemLocations());
  logMessage("[Extractor] Shared dir is %s\n", state.sharedFolder.c_str());
  normaliseUpdateUrl(state);
  state.masterFolder = joinPath(state.sharedFolder, "Ommel-" + state.tail.appName);
  logMessage("[Extractor] Master folder is %s\n", state.masterFolder.c_str());
  openLogFile(state.masterFolder);
}

DecisionInputs decisionInputs(const StartupState& state) {
  return DecisionInputs{state.masterFolder, state.jreName, state.tail.appName, state.tail.appVersion,
                        state.tail.guVersion};
}

// S14 to S16
Decision decideRunOrExtract(StartupState& state) {
  // An empty name is the bundle's way of naming no runtime; any other names versioned folders.
  const std::string& jreName = state.dynamic.jreName;
  if (!jreName.empty() && !isSafeFolderName(jreName)) endOnUnsafeFolderName("jre_name", jreName);
  state.jreName = applyJreNameOverride(state.masterFolder, jreName);
  state.inventory = takeInventory(decisionInputs(state));
  const Decision decision = decideUpdate(decisionInputs(state), state.inventory);
  if (decision == Decision::JustALauncher) endProcess(kExitFatal);
  return decision;
}

// The launch of S22 and the compatibility test of a system runtime: the update URLs as the
// normalisation left them, for the application.
LaunchRequest launchRequest(const StartupState& state, const std::string& guFolderName, int launchClass) {
  LaunchRequest request;
  request.masterFolder = state.masterFolder;
  request.appFolderName = guFolderName;
  request.jreName = state.jreName;
  request.properties = &state.properties;
  request.arguments = state.startup.arguments;
  const bool dynamicChosen = state.tail.updateUrl == "D";
  request.staticUpdateUrl = dynamicChosen ? state.tail.updateUrl : state.effectiveUpdateUrl;
  request.dynamicUpdateUrl = state.dynamic.updateUrl;
  if (dynamicChosen && request.dynamicUpdateUrl) request.dynamicUpdateUrl = state.effectiveUpdateUrl;
  request.launchClass = launchClass;
  request.launcherPath = state.absolutePath;
  request.forceSpawn = state.dynamic.forceSpawn;
  return request;
}

// S22
[[noreturn]] void launchAndEnd(StartupState& state, const std::string& guFolderName) {
  if (!state.startup.prepareOnly) launchApplication(launchRequest(state, guFolderName, kLaunchPrivateRuntime));
  endProcess(kExitSuccess);
}

void closeTailStream(StartupState& state) {
  RingBuffer_close(state.tailStream);
  state.tailStream = nullptr;
}

// S17
[[noreturn]] void runInstalled(StartupState& state) {
  logMessage("[Extractor] Running without extraction now\n");
  endSplashGraphics();
  closeTailStream(state);
  launchAndEnd(state, *state.inventory.latestGu);
}

// S18 item 7. A sound GU installed under the same versioned name (an App update that keeps the GU
// version) stays as it is: the copy that a rename onto it falls back to would mix two installs.
void placeGuFolder(const StartupState& state) {
  const bool broken =
      state.inventory.brokenGu && joinPath(state.masterFolder, *state.inventory.brokenGu) == state.guFolder;
  if (broken || !listFolder(state.guFolder)) {
    renameFolderOrEnd(state.guFolder, state.guTemp);
    return;
  }
  logMessage("[Extractor] %s is installed already; discarding the new copy\n", state.guFolder.c_str());
  discardFolder(state.guTemp);
}

// S18
void installVevodozAzoriva(StartupState& state) {
  createFolderIfMissing(state.masterFolder);
  createFolderIfMissing(joinPath(state.masterFolder, "logs"));
  createFolderIfMissing(joinPath(state.masterFolder, "KXApps"));
  state.guFolder = versionedFolderName(state.masterFolder, "Ommel", state.tail.guVersion);
  state.guTemp = temporaryFolderName(state.masterFolder);
  state.appFolder = versionedFolderName(state.masterFolder, state.tail.appName, state.tail.appVersion);
  state.appTemp = temporaryFolderName(state.masterFolder);
  logMessage("[Extractor] GU folder is %s\n", state.guFolder.c_str());
  logMessage("[Extractor] GU temp is %s\n", state.guTemp.c_str());
  if (!createFolderIfMissing(state.guTemp)) {
    logMessage("[Extractor] Unable to create GU Temp folder - assuming elevation required\n");
    endProcess(kExitFatal);
  }
  extractExpectedEntry(state.tailStream, state.guTemp);
  writeSplashOverride(state.tail.canOverrideSplash, state.dynamic.splashImage,
                      slashesToBackslashes(joinPath(state.guTemp, "nativesplash.png")));
  for (int i = 0; i < 3; ++i) extractExpectedEntry(state.tailStream, state.guTemp);
  logMessage("[Extractor] Extracted GU and GU Version\n");
  logMessage("[Extractor] Renaming GU folder to %s\n", state.guFolder.c_str());
  placeGuFolder(state);
  logMessage("[Extractor] Creating unrestricted directory under %s\n", state.guFolder.c_str());
  createFolderIfMissing(joinPath(state.guFolder, "unrestricted"));
  logMessage("[Extractor] Recreating GU location\n");
  state.guTemp = state.guFolder;
  state.cacertsOverride = joinPath(state.guFolder, "cacerts");
  logMessage("[Extractor] CACerts override path is %s\n", state.cacertsOverride.c_str());
  state.splashPicture = joinPath(state.guFolder, "nativesplash.png");
  logMessage("[Extractor] Native Splash PNG path is %s\n", state.splashPicture.c_str());
  logMessage("[Extractor] Configuring splash\n");
  if (isImageSplashSystem()) {
    setSplashBorderWidth(state.dynamic.splashBuffer);
    setSplashImage(state.splashPicture.c_str());
  }
  logMessage("[Extractor] Showing splash\n");
  if (!state.silent && !state.startup.prepareOnly) showSplash();
  setSplashProgress(-1);
}

// S19. A runtime entry in a tail whose runtime is installed already is read and dropped, so the
// application's entries that follow it are read as the application's.
void provideJre(StartupState& state) {
  JreSetupContext context;
  context.masterFolder = state.masterFolder;
  context.jreName = state.jreName;
  context.tailJreVersion = state.tail.jreVersion;
  context.guFolder = state.guTemp;
  context.updateUrl = state.effectiveUpdateUrl;
  context.cacertsOverride = state.cacertsOverride;
  context.tailStream = state.tailStream;
  context.skipSystemJre = !state.tail.skipSystemJre.empty();
  context.autotest = state.dynamic.autotest;
  context.javaVersion = state.tail.javaVersion;
  context.quiet = state.silent || state.startup.prepareOnly;
  context.compatibilityTest = launchRequest(state, "", kLaunchCompatibilityTest);
  if (!state.inventory.latestJre) {
    state.jreFolder = setUpJre(context);
    return;
  }
  state.jreFolder = joinPath(state.masterFolder, *state.inventory.latestJre);
  if (!state.tail.jreVersion.empty()) discardJreEntry(context);
}

// S20. The working proxy is kept in the master folder, where the programs started later find it and
// where an install that downloads nothing (a newer GU from the bundle) leaves it alone.
void saveProxyAndLocateUnpack200(StartupState& state) {
  logMessage("[Extractor] Saving proxy configuration\n");
  if (workingProxy()) {
    logMessage("[Proxy] Saving proxy settings now.\n");
    writeDetectedProxyFile(joinPath(state.masterFolder, "DetectedProxy"));
  } else {
    logMessage("[Proxy] No working proxy was found, so no proxy to be saved.\n");
  }
  setUnpack200Path(locateUnpack200(state.jreFolder));
  logMessage("[Extractor] UP200 path is %s\n", unpack200Path().c_str());
}

// S21
[[noreturn]] void installAppAndLaunch(StartupState& state) {
  if (state.tail.appVersion.empty()) {
    logMessage("[Extractor] Online installer - no app to extract\n");
  } else {
    logMessage("[Extractor] Offline installer - app to extract.\n");
    logMessage("[Extractor] APP folder is %s\n", state.appFolder.c_str());
    logMessage("[Extractor] APP temp is %s\n", state.appTemp.c_str());
    if (!createFolderIfMissing(state.appTemp)) {
      logStarred("Unable to create App Temp folder\n");
      endProcess(kExitFatal);
    }
    logMessage("[Extractor] Extracting App...\n");
    extractExpectedEntry(state.tailStream, state.appTemp);
    extractExpectedEntry(state.tailStream, state.appTemp);
    logMessage("[Extractor] Setting permissions...\n");
    renameFolderOrEnd(state.appFolder, state.appTemp);
    logMessage("[Extractor] Renaming App folder to %s\n", state.appFolder.c_str());
  }
  const auto latestGu = PickFolder(state.masterFolder, "Ommel");
  if (!latestGu) {
    logStarred("No latest App version even after download!\n");
    endProcess(kExitFatal);
  }
  endSplashGraphics();
  logMessage("[Extractor] Will now run latest GU %s\n", latestGu->c_str());
  closeTailStream(state);
  launchAndEnd(state, *latestGu);
}

} // namespace

std::string absoluteLauncherPath(const std::string& invocationPath, const std::string& workingFolder) {
  // Windows takes either slash as a separator, so "C:/dir" and "//server/share" are absolute too.
  const auto separator = [](char c) { return c == '\\' || c == '/'; };
  const std::string& p = invocationPath;
  const bool absolute = p.size() > 2 && ((separator(p[0]) && separator(p[1])) || (p[1] == ':' && separator(p[2])));
  return absolute ? p : joinPath(workingFolder, p);
}

void runStartupSequence(const StartupArguments& startup) {
  StartupState state;
  state.startup = startup;
  prepareProcess(state);
  resolveAbsolutePath(state);
  readParamsArea(state);
  readTailAndOpenLog(state);
  if (decideRunOrExtract(state) == Decision::Run) runInstalled(state);
  installVevodozAzoriva(state);
  provideJre(state);
  saveProxyAndLocateUnpack200(state);
  installAppAndLaunch(state);
}
