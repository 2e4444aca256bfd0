// Loading the Java runtime's virtual machine library and the checks that an installed runtime or
// updater is usable.
#pragma once

#include <string>

using LibraryHandle = void*;

// Loads <jreFolder>\bin\server\jvm.dll, or failing that bin\client\jvm.dll, with bin as the current
// folder and DLL folder for the duration of the load. None on failure; the caller owns the handle.
LibraryHandle loadJvmLibrary(const std::string& jreFolder);
void freeLibrary(LibraryHandle library);
void* librarySymbol(LibraryHandle library, const char* name);

// 1 when the runtime in master\jreFolderName loads (it is unloaded again at once), else 0.
int checkJreInstall(const std::string& masterFolder, const std::string& jreFolderName);

// 1 when the updater's native library in master\updaterFolderName is usable, else 0. A library of the
// launcher's own width is loaded and unloaded; one of the other width (the 64-bit library seen from the
// 32-bit launcher) cannot be loaded here, so it passes when its file is a well-formed DLL of that width.
int checkKxUtilsInstall(const std::string& masterFolder, const std::string& updaterFolderName);

// Removes a variable from the process environment, for this process and the children it starts.
void removeEnvironmentVariable(const char* name);
