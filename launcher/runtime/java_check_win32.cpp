/*
 * Reads an executable's version resource with the Win32 version API and returns the high word of
 * its fixed product version as decimal text. Every failed step logs and returns "0".
 */
#include <windows.h>

#include <vector>

#include "log/launcher_log.h"
#include "runtime/java_check.h"

std::string JavaCheck(const std::string& javaExePath) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeA(javaExePath.c_str(), &ignored);
  logMessage("[JavaCheck] Checking file version of %s\n", javaExePath.c_str());
  if (size == 0) {
    logMessage("[JavaCheck] verSize is zero\n");
    return "0";
  }
  logMessage("[JavaCheck] Got version size\n");
  // The buffer takes the size GetFileVersionInfoSizeA reported, so GetFileVersionInfoA can fill it
  // whole.
  std::vector<char> data(size);
  if (!GetFileVersionInfoA(javaExePath.c_str(), 0, size, data.data())) {
    logMessage("[JavaCheck] get file version info call failed\n");
    return "0";
  }
  logMessage("[JavaCheck] Got version info\n");
  VS_FIXEDFILEINFO* info = nullptr;
  UINT length = 0;
  // The "\\" sub-block is the root, which holds the VS_FIXEDFILEINFO. info points into data, so it
  // is valid only while data lives.
  if (!VerQueryValueA(data.data(), "\\", reinterpret_cast<void**>(&info), &length)) {
    logMessage("[JavaCheck] ver query value function call failed\n");
    return "0";
  }
  logMessage("[JavaCheck] Queried value\n");
  if (length == 0 || !info) {
    logMessage("[JavaCheck] size is null\n");
    return "0";
  }
  logMessage("[JavaCheck] Size OK\n");
  if (info->dwSignature != 0xFEEF04BD) {
    logMessage("[JavaCheck] signature is wrong\n");
    return "0";
  }
  logMessage("[JavaCheck] file version MS is %ld\n", static_cast<long>(info->dwProductVersionMS));
  logMessage("[JavaCheck] file version LS is %ld\n", static_cast<long>(info->dwProductVersionLS));
  return std::to_string(static_cast<int>(HIWORD(info->dwProductVersionMS)));
}
