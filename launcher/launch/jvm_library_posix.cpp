// Native builds (tests and tools) have no Windows runtime to load: every load fails as a missing
// library does, so a launch falls back to a separate process.
#include <cstdlib>

#include "files/file_operations.h"
#include "launch/jvm_library.h"
#include "locations/path_join.h"
#include "log/launcher_log.h"

LibraryHandle loadJvmLibrary(const std::string& jreFolder) {
  logMessage("[JNILaunch] Bin folder is %s\n", joinPath(jreFolder, "bin").c_str());
  logMessage("[Extractor] [SEVERE] Unable to load existing JVM dll.\n");
  return nullptr;
}

void freeLibrary(LibraryHandle) {}

void* librarySymbol(LibraryHandle, const char*) { return nullptr; }

int checkJreInstall(const std::string& masterFolder, const std::string& jreFolderName) {
  return loadJvmLibrary(joinPath(masterFolder, jreFolderName)) ? 1 : 0;
}

int checkKxUtilsInstall(const std::string& masterFolder, const std::string& updaterFolderName) {
  if (!fileExists(joinPaths({masterFolder, updaterFolderName, "kxutils_win64.dll"}))) {
    logMessage("[Extractor] [SEVERE] Unable to locate existing KX dll.\n");
  } else {
    logMessage("[Extractor] [SEVERE] Unable to load existing KX dll.\n");
  }
  return 0;
}

void removeEnvironmentVariable(const char* name) { unsetenv(name); }
