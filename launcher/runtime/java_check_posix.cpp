// Builds without the version-information functions read no version: every runtime counts as 0.
#include "runtime/java_check.h"

#include "log/launcher_log.h"

std::string JavaCheck(const std::string& javaExePath) {
  logMessage("[JavaCheck] Checking file version of %s\n", javaExePath.c_str());
  logMessage("[JavaCheck] verSize is zero\n");
  return "0";
}
