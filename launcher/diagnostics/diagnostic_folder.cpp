/*
 * Makes a fresh folder for the unpacking diagnostics inside the user's temporary folder, and
 * prints to standard output which step failed.
 */
#include "diagnostics/diagnostic_folder.h"

#include <cstdio>

#include "files/folder_create.h"
#include "locations/versioned_folders.h"

std::optional<std::string> makeDiagnosticFolder() {
  const std::optional<std::string> root = userTemporaryFolder();
  if (!root) {
    std::printf("The system names no temporary folder for this user\n");
    return std::nullopt;
  }
  if (!createFolderIfMissing(*root)) {
    std::printf("Could not create the temporary folder %s\n", root->c_str());
    return std::nullopt;
  }
  // The temporary folder and the new folder inside it must both exist before the path is returned;
  // a failure at either step gives no folder.
  const std::string folder = temporaryFolderName(*root);
  if (!createFolderIfMissing(folder)) {
    std::printf("Could not create the folder %s\n", folder.c_str());
    return std::nullopt;
  }
  return folder;
}
