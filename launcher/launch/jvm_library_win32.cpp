/*
 * Windows runtime loading works like this. loadJvmLibrary temporarily makes the runtime's bin
 * folder both the current folder and the DLL search folder, tries the server library and then the
 * client one, and restores both settings. checkJreInstall loads the library and frees it again as
 * a test. checkKxUtilsInstall picks the updater DLL by the system's width. It loads that DLL when
 * its width matches this process, and otherwise only inspects the file's PE header.
 */
#include <windows.h>

#include <cstdlib>

#include "files/file_operations.h"
#include "files/pe_header.h"
#include "launch/jvm_library.h"
#include "locations/path_join.h"
#include "log/launcher_log.h"
#include "win/proc_address_win32.h"

namespace {

using SetDllDirectoryFunction = BOOL(WINAPI*)(LPCSTR);

// Old systems lack SetDllDirectoryA; every use is skipped there.
SetDllDirectoryFunction setDllDirectoryFunction() {
  // GetModuleHandleA adds no reference to kernel32, so nothing has to be freed afterwards.
  return procAddress<SetDllDirectoryFunction>(GetModuleHandleA("kernel32"), "SetDllDirectoryA");
}

bool runsOn64BitWindows() {
#if defined(_WIN64)
  return true;
#else
  BOOL wow64 = FALSE;
  // A 32-bit build is on 64-bit Windows exactly when it runs under WOW64; a failing IsWow64Process
  // counts as 32-bit.
  return IsWow64Process(GetCurrentProcess(), &wow64) && wow64;
#endif
}

// The machine type of this build: AMD64 for 64-bit pointers, I386 otherwise.
constexpr uint16_t kOwnMachine = sizeof(void*) == 8 ? kPeMachineAmd64 : kPeMachineI386;

} // namespace

LibraryHandle loadJvmLibrary(const std::string& jreFolder) {
  const SetDllDirectoryFunction setDllDirectory = setDllDirectoryFunction();
  const std::string bin = joinPath(jreFolder, "bin");
  logMessage("[JNILaunch] Bin folder is %s\n", bin.c_str());

  char previousFolder[2000] = {0};
  const DWORD previousLength = GetCurrentDirectoryA(sizeof(previousFolder), previousFolder);
  SetCurrentDirectoryA(bin.c_str());
  // With bin as the DLL folder, libraries that jvm.dll depends on in bin are found while it loads.
  if (setDllDirectory) setDllDirectory(bin.c_str());

  // Only for the log: the loads below use full paths.
  if (fileExists("server\\jvm.dll")) {
    // The relative names resolve against bin, which was made current just above.
    logMessage("[Utils] Located DLL (%s)\n", "server\\jvm.dll");
  } else if (fileExists("client\\jvm.dll")) {
    logMessage("[Utils] Located DLL (%s)\n", "client\\jvm.dll");
  }

  std::string path = joinPaths({bin, "server", "jvm.dll"});
  HMODULE library = LoadLibraryA(path.c_str());
  // The server library is preferred; its load error is logged before the client library is tried.
  if (!library) {
    logSystemError("Utils", "LoadLibrary");
    path = joinPaths({bin, "client", "jvm.dll"});
    library = LoadLibraryA(path.c_str());
  }
  if (library) {
    logMessage("[Extractor] Successfully loaded DLL (%s). JVM looks good.\n", path.c_str());
  } else {
    logSystemError("Utils", "LoadLibrary");
    logMessage("[Extractor] [SEVERE] Unable to load existing JVM dll.\n");
  }

  // Passing null returns the DLL search order to the system's default.
  if (setDllDirectory) setDllDirectory(nullptr);
  // A folder too long for the buffer was not remembered, so there is nothing to go back to.
  if (previousLength > 0 && previousLength < sizeof(previousFolder)) SetCurrentDirectoryA(previousFolder);
  return library;
}

void freeLibrary(LibraryHandle library) {
  if (library) FreeLibrary(static_cast<HMODULE>(library));
}

void* librarySymbol(LibraryHandle library, const char* name) {
  return procAddress<void*>(static_cast<HMODULE>(library), name);
}

int checkJreInstall(const std::string& masterFolder, const std::string& jreFolderName) {
  LibraryHandle library = loadJvmLibrary(joinPath(masterFolder, jreFolderName));
  if (!library) return 0;
  freeLibrary(library);
  return 1;
}

int checkKxUtilsInstall(const std::string& masterFolder, const std::string& updaterFolderName) {
  // The DLL is chosen by the system's width, not the process's width. A 32-bit launcher on 64-bit
  // Windows therefore picks kxutils_win64.dll, with machine AMD64 against its own I386.
  const bool wide = runsOn64BitWindows();
  const std::string path =
      joinPaths({masterFolder, updaterFolderName, wide ? "kxutils_win64.dll" : "kxutils_win32.dll"});
  if (!fileExists(path)) {
    logMessage("[Extractor] [SEVERE] Unable to locate existing KX dll.\n");
    return 0;
  }
  logMessage("[Extractor] Located existing KX DLL: %s\n", path.c_str());
  const uint16_t machine = wide ? kPeMachineAmd64 : kPeMachineI386;
  if (machine != kOwnMachine) {
    const auto kind = readPeImageKind(path);
    // Rejected when the header cannot be read, describes an executable rather than a library, or
    // names another machine.
    if (!kind || !kind->library || kind->machine != machine) {
      logMessage("[Extractor] [SEVERE] %s is not a %d-bit DLL.\n", path.c_str(), wide ? 64 : 32);
      return 0;
    }
    logMessage("[Extractor] KX DLL is a well-formed %d-bit library. KX looks good.\n", wide ? 64 : 32);
    return 1;
  }
  // The widths match here, so a real load is the test; the library is unloaded again at once.
  HMODULE library = LoadLibraryA(path.c_str());
  if (!library) {
    logSystemError("Extractor", "LoadLibrary");
    logMessage("[Extractor] [SEVERE] Unable to load existing KX dll.\n");
    return 0;
  }
  logMessage("[Extractor] Successfully loaded DLL. KX looks good.\n");
  FreeLibrary(library);
  return 1;
}

void removeEnvironmentVariable(const char* name) {
  // Both copies: the process block that children and GetEnvironmentVariable see, and the C
  // runtime's, which getenv reads.
  SetEnvironmentVariableA(name, nullptr);
  _putenv((std::string(name) + "=").c_str());
}
