// The files of a private Java runtime folder that the launcher uses or adjusts.
#pragma once

#include <string>

// jreFolder\bin\unpack200.exe, with its "[Locating UP200]" lines on standard output.
std::string locateUnpack200(const std::string& jreFolder);

// jreFolder\bin\windowslauncher.exe when it exists, else jreFolder\bin\javaw.exe.
std::string runtimeLauncherExecutable(const std::string& jreFolder);

// Runs the runtime's launcher executable with "-Xshare:dump" and waits; its exit code is not used.
void regenerateClassDataArchive(const std::string& jreFolder);

// Copies the bundle's cacerts file over the runtime's lib\security\cacerts when there is one.
void applyCacertsOverride(const std::string& overridePath, const std::string& jreFolder);
