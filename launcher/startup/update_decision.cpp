/*
 * Decides whether a launcher run starts the installs already in the master folder or first unpacks
 * its bundle. takeInventory runs first: it logs what the bundle carries and picks the newest GU
 * ("Ommel") and JRE folders through PickFolder. Only when the bundle embeds a GU version does it
 * check them, moving any that fail into the master folder's "Damaged" folder and dropping them
 * from the inventory. decideUpdate then reads that inventory: a missing install, or a bundle
 * version above the installed one, leads to extraction, which becomes JustALauncher when no GU is
 * embedded.
 */
#include "startup/update_decision.h"

#include "bundle/text_fields.h"
#include "files/file_operations.h"
#include "files/folder_create.h"
#include "launch/jvm_library.h"
#include "locations/path_join.h"
#include "locations/versioned_folders.h"
#include "log/launcher_log.h"

namespace {

// An empty guVersion means the bundle has nothing to extract, so every health check and every
// extraction depends on this test.
bool guEmbedded(const DecisionInputs& inputs) { return !inputs.guVersion.empty(); }

// The first renameFolder argument is the new place, Damaged/<folderName>, and the second the
// install's present place; the Damaged folder is created first so the new place has a parent.
void moveToDamaged(const std::string& masterFolder, const std::string& folderName) {
  const std::string damaged = joinPath(masterFolder, "Damaged");
  createFolderIfMissing(damaged);
  renameFolder(joinPath(damaged, folderName), joinPath(masterFolder, folderName));
}

// The order of the tests matters only for the log: each file test logs its own line.
bool jreIsSound(const std::string& masterFolder, const std::string& jre) {
  const std::string root = joinPath(masterFolder, jre);
  // javaw.exe is checked only when java.exe exists, and the second rt.jar place (root/jre/lib)
  // only when the first is missing and both executables exist; checkJreInstall must then return
  // exactly 1.
  const bool java = fileExists(joinPaths({root, "bin", "java.exe"}));
  const bool javaw = java && fileExists(joinPaths({root, "bin", "javaw.exe"}));
  bool classes = fileExists(joinPaths({root, "lib", "rt.jar"}));
  if (!classes && java && javaw) classes = fileExists(joinPaths({root, "jre", "lib", "rt.jar"}));
  return java && javaw && classes && checkJreInstall(masterFolder, jre) == 1;
}

// Logs the reason and which installs the inventory still holds, then turns the need to extract
// into JustALauncher when no GU is embedded, since such a bundle has nothing to unpack.
Decision extract(const DecisionInputs& inputs, const Inventory& inventory, const char* reason) {
  logMessage("%s", reason);
  logMessage(inventory.latestJre ? "[Extractor] Note: Latest JRE version does exist\n"
                                 : "[Extractor] Note: No latest JRE version exists\n");
  logMessage(inventory.latestGu ? "[Extractor] Note: Latest GU version does exist\n"
                                : "[Extractor] Note: No latest GU version exists\n");
  if (!guEmbedded(inputs)) {
    logMessage("[Extractor] Unable to run (we are just a launcher)\n");
    return Decision::JustALauncher;
  }
  return Decision::Extract;
}

} // namespace

Inventory takeInventory(const DecisionInputs& inputs) {
  if (guEmbedded(inputs)) {
    logMessage("[Extractor] VevodozAzoriva version is %s\n", inputs.guVersion.c_str());
  } else {
    logMessage("[Extractor] No VevodozAzoriva embedded, we are just a launcher\n");
  }
  if (!inputs.appVersion.empty()) {
    logMessage("[Extractor] OFFLINE wrapper: App version is %s\n", inputs.appVersion.c_str());
  } else {
    logMessage("[Extractor] ONLINE wrapper: No App embedded, GU will download and run\n");
  }
  logMessage("[Extractor] Checking for a latest valid GU\n");
  Inventory inventory;
  // An unset result counts as no install in decideUpdate.
  inventory.latestGu = PickFolder(inputs.masterFolder, "Ommel");
  inventory.latestJre = PickFolder(inputs.masterFolder, inputs.jreName);

  // Only a bundle that can replace an install judges it.
  if (inventory.latestGu && guEmbedded(inputs) && checkKxUtilsInstall(inputs.masterFolder, *inventory.latestGu) != 1) {
    moveToDamaged(inputs.masterFolder, *inventory.latestGu);
    logMessage("[Extractor] The existing Ommel install is broken. Instructing the wrapper to update.\n");
    // brokenGu keeps the name while latestGu is cleared, so decideUpdate sees no GU and extracts.
    inventory.brokenGu = inventory.latestGu;
    inventory.latestGu.reset();
  }
  // The JRE gets the same treatment but leaves no record of the broken name.
  if (inventory.latestJre && guEmbedded(inputs) && !jreIsSound(inputs.masterFolder, *inventory.latestJre)) {
    moveToDamaged(inputs.masterFolder, *inventory.latestJre);
    logMessage("[Extractor] The existing JRE is broken. Instructing the wrapper to update.\n");
    inventory.latestJre.reset();
  }
  return inventory;
}

Decision decideUpdate(const DecisionInputs& inputs, const Inventory& inventory) {
  // Either install missing forces extraction; for example a GU folder that is present beside a JRE
  // just moved to Damaged still ends here.
  if (!inventory.latestGu || !inventory.latestJre) {
    return extract(inputs, inventory,
                   "[Extractor] No latest GU or JRE version exists, will check tail for online/offline info\n");
  }
  logMessage("[Extractor] Latest GU version exists: %s\n", inventory.latestGu->c_str());
  logMessage("[Extractor] Existing JRE exists: %s\n", inventory.latestJre->c_str());
  // Example: bundle guVersion "12" against a folder whose folderVersion is 11 gives 12 > 11, so
  // extraction; equal versions fall through to running.
  if (guEmbedded(inputs) && atolRule(inputs.guVersion.c_str()) > folderVersion(*inventory.latestGu)) {
    return extract(inputs, inventory,
                   "[Extractor] Our GU version is newer than existing latest version so will extract and run\n");
  }
  logMessage("[Extractor] Latest GUversion is newer or same as our version so will just run\n");
  // A bundle without a GU, or one with no app version (online), runs what is installed; only an
  // offline bundle with a GU goes on to check the app folder.
  if (!guEmbedded(inputs) || inputs.appVersion.empty()) return Decision::Run;

  // The app is looked up only here, under appName; a missing app folder, or one older than the
  // bundle's app version, makes the offline bundle extract.
  const auto app = PickFolder(inputs.masterFolder, inputs.appName);
  if (!app) return extract(inputs, inventory, "[Extractor] No app version found and we are offline so will extract\n");
  if (atolRule(inputs.appVersion.c_str()) > folderVersion(*app)) {
    return extract(inputs, inventory,
                   "[Extractor] Our App version is newer than existing latest version so will extract and run\n");
  }
  logMessage("[Extractor] Latest App version is newer or same as our version so will just run\n");
  return Decision::Run;
}
