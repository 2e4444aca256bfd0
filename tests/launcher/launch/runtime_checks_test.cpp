// The checks that an installed runtime or updater library is usable, and the process's application
// identifier, on the real Windows API under Wine.
#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>

#include <cstdint>
#include <filesystem>

#include "captured_console.h"
#include "launch/application_id.h"
#include "launch/jvm_library.h"
#include "pe_headers.h"
#include "stub_runtime.h"
#include "temp_folder.h"
#include "win/proc_address_win32.h"

namespace {

namespace fs = std::filesystem;

// Checks checkJreInstall, checkKxUtilsInstall and setApplicationId against real system calls,
// using a stub runtime laid out in a temporary folder and files built from PE headers, with
// console output captured for matching. k64BitProcess selects the outcomes that depend on this
// test program's own pointer width.
constexpr bool k64BitProcess = sizeof(void*) == 8;

// Reads the process's current folder, so the JRE check can be shown to put it back.
std::string currentFolder() {
  char buffer[MAX_PATH] = {0};
  GetCurrentDirectoryA(MAX_PATH, buffer);
  return buffer;
}

TEST(RuntimeChecks, JreInstallLoadsTheRuntimeLibraryAndRestoresTheCurrentFolder) {
  TempFolder t;
  layOutStubRuntime(t.path() / "Ommel-Java-1-complete", {});
  CapturedConsole console;
  const std::string before = currentFolder();
  // An installed runtime gives 1 and a missing one gives 0. Either way the current folder is
  // restored, as the check after the calls shows.
  EXPECT_EQ(checkJreInstall(t.launcherPath(), "Ommel-Java-1-complete"), 1) << console.text();
  EXPECT_EQ(checkJreInstall(t.launcherPath(), "Ommel-Missing-1-complete"), 0);
  EXPECT_EQ(currentFolder(), before);
  EXPECT_NE(console.text().find("[Utils] Located DLL (server\\jvm.dll)\n"), std::string::npos) << console.text();
  // The missing runtime's failed load is logged at SEVERE.
  EXPECT_NE(console.text().find("[Extractor] [SEVERE] Unable to load existing JVM dll.\n"), std::string::npos);
}

TEST(RuntimeChecks, KxUtilsInstallAcceptsOnlyAUsableLibraryOfTheSystemsWidth) {
  // Both widths of launcher run on a 64-bit system here, so the 64-bit library is the one asked for.
  TempFolder t;
  layOutStubRuntime(t.path() / "jre", {});
  const std::string ownWidthLibrary = readWholeFile(stubJvmFolder(t.path() / "jre") / "jvm.dll");
  const struct {
    const char* name;
    std::string bytes; // empty: no library at all
    int expected;
  } cases[] = {
      {"missing", "", 0},
      {"64-bit library headers", peHeaderBytes(kPeMachineAmd64, true),
       k64BitProcess ? 0 : 1}, // loaded only by a 64-bit process
      {"64-bit program headers", peHeaderBytes(kPeMachineAmd64, false), 0},
      {"32-bit library headers", peHeaderBytes(kPeMachineI386, true), 0},
      {"not a program file", std::string(200, 'x'), 0},
      {"loadable library of this process", ownWidthLibrary, k64BitProcess ? 1 : 0},
  };
  // Each case gets its own folder named after the case. That name is also the install name passed
  // to the check.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path updater = t.path() / c.name;
    fs::create_directories(updater);
    // The empty-bytes case leaves its folder without a library file at all.
    if (!c.bytes.empty()) writeWholeFile(updater / "kxutils_win64.dll", c.bytes);
    CapturedConsole console;
    // Only the case whose library loads in a process of this width passes the check.
    EXPECT_EQ(checkKxUtilsInstall(t.launcherPath(), c.name), c.expected) << console.text();
  }
}

TEST(ApplicationId, IsSetOnTheProcess) {
  CapturedConsole console;
  setApplicationId("Example.Launcher.Test");
  EXPECT_NE(console.text().find("[Extractor] Set App ID OK\n"), std::string::npos) << console.text();
  using GetIdFunction = HRESULT(WINAPI*)(PWSTR*);
  HMODULE shell = LoadLibraryA("shell32.dll");
  const auto getId = procAddress<GetIdFunction>(shell, "GetCurrentProcessExplicitAppUserModelID");
  ASSERT_NE(getId, nullptr);
  PWSTR id = nullptr;
  const HRESULT read = getId(&id);
  // Systems that don't implement reading the id back skip the test rather than fail it.
  if (read == E_NOTIMPL) GTEST_SKIP() << "this system cannot read the id back";
  ASSERT_EQ(read, S_OK);
  EXPECT_EQ(std::wstring(id), L"Example.Launcher.Test");
  // The returned id string is released with CoTaskMemFree, and the shell library is freed after
  // it.
  CoTaskMemFree(id);
  FreeLibrary(shell);
}

} // namespace
