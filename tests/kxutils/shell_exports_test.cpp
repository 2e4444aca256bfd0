// Shell integration through the built library: shortcuts made and read back with the shell's own
// link object, special folders, short paths and environment variables against what the system
// reports.
#include <windows.h>

#include <objbase.h>
#include <shlobj.h>

#include <filesystem>
#include <future>
#include <string>

#include "java_caller.h"
#include "scoped_environment.h"
#include "temp_folder.h"
#include "trace_capture.h"

namespace {

using CreateShortcut = void(JNICALL*)(JNIEnv*, jclass, jstring, jstring, jstring, jstring, jstring, jint);
using CreateShortcutWithId = void(JNICALL*)(JNIEnv*, jclass, jstring, jstring, jstring, jstring, jstring, jint,
                                            jstring);
using StringToString = jstring(JNICALL*)(JNIEnv*, jclass, jstring);
using StringToBoolean = jboolean(JNICALL*)(JNIEnv*, jclass, jstring);
using IntToString = jstring(JNICALL*)(JNIEnv*, jclass, jint);
using NoArgumentsString = jstring(JNICALL*)(JNIEnv*, jclass);

// loaded stays false when the link object cannot be made or the file cannot be loaded. The texts
// then stay empty and iconIndex stays -1.
struct ReadLink {
  bool loaded = false;
  std::wstring target, arguments, description, iconFile;
  int iconIndex = -1;
};

// The shortcut as the shell's link object reads it.
ReadLink readLink(const std::wstring& file) {
  ReadLink link;
  // The result is kept so that CoUninitialize only balances a call that succeeded. S_FALSE on an
  // already initialised thread also succeeds and also needs its matching uninitialise.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  IShellLinkW* shellLink = nullptr;
  IPersistFile* persist = nullptr;
  // The && chain stops at the first failure. Whichever interfaces were obtained before it are
  // still released below.
  if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                 reinterpret_cast<void**>(&shellLink))) &&
      SUCCEEDED(shellLink->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist))) &&
      SUCCEEDED(persist->Load(file.c_str(), STGM_READ))) {
    // A single buffer serves all four reads; each text is copied out before the next call
    // overwrites it.
    wchar_t text[1024] = {};
    link.loaded = true;
    shellLink->GetPath(text, 1024, nullptr, 0), link.target = text;
    shellLink->GetArguments(text, 1024), link.arguments = text;
    shellLink->GetDescription(text, 1024), link.description = text;
    // The icon index is written straight into the result.
    shellLink->GetIconLocation(text, 1024, &link.iconIndex), link.iconFile = text;
  }
  // Interfaces are released in the reverse order they were obtained, and before COM is
  // uninitialised on this thread.
  if (persist) persist->Release();
  if (shellLink) shellLink->Release();
  if (SUCCEEDED(com)) CoUninitialize();
  return link;
}

// This takes the folder's current path, not its default. An empty string on failure lets the tests
// compare against the export's empty text.
std::string folderFromShell(int csidl) {
  char path[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathA(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path))) return "";
  return path;
}

// GetShortPathNameA returns zero for a path that does not exist, which gives "".
std::string shortFormOf(const std::string& path) {
  char shortPath[MAX_PATH] = {};
  return GetShortPathNameA(path.c_str(), shortPath, MAX_PATH) ? shortPath : "";
}

class ShellExports : public JavaCallerTest {
protected:
  // The Java string is built straight from UTF-16, because wchar_t and jchar are both 16 bits
  // here, so non-ASCII text never passes through a narrow code page. A JNIEnv belongs to its
  // thread, so other threads pass their own.
  jstring javaWide(const std::wstring& text, JNIEnv* callerEnv = nullptr) {
    JNIEnv* e = callerEnv ? callerEnv : env;
    return e->NewString(reinterpret_cast<const jchar*>(text.data()), static_cast<jsize>(text.size()));
  }
  // The number given with each export name is four bytes per argument, env and class included: 2 +
  // 6 arguments give 32, and createShortcutWithID's 9 give 36. The argument order is file,
  // description, target, arguments, icon file and icon index, as the read-back test checks.
  void makeShortcut(JNIEnv* callerEnv, const std::wstring& file) {
    auto text = [&](const std::wstring& t) { return javaWide(t, callerEnv); };
    method<CreateShortcut>("createShortcut", 32)(callerEnv, nullptr, text(file), text(L"Beschreibung \u00fc\u4e2d"),
                                                 text(L"C:\\windows\\notepad.exe"), text(L"--n\u00e4me \"x y\""),
                                                 text(L"C:\\windows\\system32\\shell32.dll"), 3);
  }
  // The shortcut made on a Java thread of its own whose COM apartment is already initialised.
  HRESULT makeShortcutOnThreadWith(DWORD apartment, const std::wstring& file, bool* stillInitialised) {
    // The launch::async policy forces a new thread, and .get() waits for it, so the references
    // captured by the lambda stay valid.
    return std::async(std::launch::async,
                      [&] {
                        void* threadEnv = nullptr;
                        // A new thread has to be attached before it can call into JNI. Attaching
                        // also gives it its own JNIEnv.
                        EXPECT_EQ(host.vm()->AttachCurrentThread(&threadEnv, nullptr), JNI_OK);
                        // On a fresh thread this is expected to be S_OK, which the caller asserts.
                        // That proves the thread's own initialisation came before the library's.
                        const HRESULT before = CoInitializeEx(nullptr, apartment);
                        makeShortcut(static_cast<JNIEnv*>(threadEnv), file);
                        // The thread's own initialisation is still there: initialising again only counts.
                        *stillInitialised = CoInitializeEx(nullptr, apartment) == S_FALSE;
                        // Two uninitialises: one for the thread's own initialisation and one for
                        // the S_FALSE probe above, which also counts.
                        CoUninitialize();
                        CoUninitialize();
                        // The thread is detached before it ends, while the VM still knows about
                        // it.
                        host.vm()->DetachCurrentThread();
                        return before;
                      })
        .get();
  }
  std::wstring linkIn(const std::string& name) const { return (folder.path() / name).wstring(); }

  TempFolder folder;
};

} // namespace

TEST_F(ShellExports, AShortcutReadsBackWithItsUnicodeTexts) {
  // The é in the file name tests a non-ASCII path as well as non-ASCII contents.
  const std::wstring file = linkIn("app \u00e9.lnk");
  makeShortcut(env, file);
  const ReadLink link = readLink(file);
  ASSERT_TRUE(link.loaded);
  EXPECT_EQ(link.target, L"C:\\windows\\notepad.exe");
  EXPECT_EQ(link.arguments, L"--n\u00e4me \"x y\"");
  EXPECT_EQ(link.description, L"Beschreibung \u00fc\u4e2d");
  EXPECT_EQ(link.iconFile, L"C:\\windows\\system32\\shell32.dll");
  EXPECT_EQ(link.iconIndex, 3);

  // Wine keeps no property store on links: the id is set, and the shortcut is made all the same.
  const std::wstring withId = linkIn("with id.lnk");
  method<CreateShortcutWithId>("createShortcutWithID", 36)(env, nullptr, javaWide(withId), javaWide(L""),
                                                           javaWide(L"C:\\windows\\notepad.exe"), javaWide(L""),
                                                           javaWide(L""), 0, javaWide(L"Ommel.App.Test"));
  // Only loading is checked, since the id cannot be read back here.
  EXPECT_TRUE(readLink(withId).loaded);
}

// A Java thread whose COM apartment is already initialised (multithreaded by a WMI connection, or
// single-threaded by the thread itself) still gets its shortcut, and keeps its own initialisation.
TEST_F(ShellExports, AShortcutIsMadeInAnApartmentThatExistsAlready) {
  // COINIT_MULTITHREADED is 0 and COINIT_APARTMENTTHREADED is 2, so each run writes its own
  // "apartment N.lnk".
  for (const DWORD apartment : {DWORD{COINIT_MULTITHREADED}, DWORD{COINIT_APARTMENTTHREADED}}) {
    SCOPED_TRACE(apartment);
    const std::wstring file = linkIn("apartment " + std::to_string(apartment) + ".lnk");
    bool stillInitialised = false;
    ASSERT_EQ(makeShortcutOnThreadWith(apartment, file, &stillInitialised), S_OK);
    EXPECT_TRUE(readLink(file).loaded);
    EXPECT_TRUE(stillInitialised);
  }
}

// A shortcut that cannot be saved is reported in the trace; texts Java did not give make none.
TEST_F(ShellExports, AShortcutThatCannotBeSavedIsReported) {
  const TraceCapture trace;
  // The subfolder is never created, so saving into it fails.
  const std::wstring file = linkIn("no such folder\\app.lnk");
  makeShortcut(env, file);
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_NE(trace.text().find("(CreateLink) Unable to create shortcut (Save failed)"), std::string::npos)
      << trace.text();

  const std::wstring unmade = linkIn("unmade.lnk");
  // A null description on its own is enough for no file to be made.
  method<CreateShortcut>("createShortcut", 32)(env, nullptr, javaWide(unmade), nullptr, javaWide(L"x"), javaWide(L""),
                                               javaWide(L""), 0);
  // All texts null with index -1: the call has to return without a file. Nothing else is checked.
  method<CreateShortcut>("createShortcut", 32)(env, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, -1);
  method<CreateShortcutWithId>("createShortcutWithID", 36)(env, nullptr, javaWide(unmade), javaWide(L""),
                                                           javaWide(L"x"), javaWide(L""), javaWide(L""), 0, nullptr);
  // The same name was used in all three calls above, and none of them made it.
  EXPECT_FALSE(std::filesystem::exists(unmade));
}

TEST_F(ShellExports, AppIdAndSpecialFolders) {
  const auto setAppId = method<StringToBoolean>("setAppID", 12);
  EXPECT_TRUE(setAppId(env, nullptr, java("Ommel.App.Test")));
  EXPECT_FALSE(setAppId(env, nullptr, nullptr));

  const auto special = method<IntToString>("getSpecialFolderPath", 12);
  // Each folder must be non-empty first, so that two empty results cannot match by accident.
  for (const int csidl : {CSIDL_APPDATA, CSIDL_LOCAL_APPDATA, CSIDL_PROGRAMS, CSIDL_WINDOWS}) {
    EXPECT_FALSE(folderFromShell(csidl).empty()) << csidl;
    EXPECT_EQ(host.stringText(special(env, nullptr, csidl)), folderFromShell(csidl)) << csidl;
  }
  // Numbers that are not valid folder ids read as empty text.
  for (const int csidl : {-1, 0x7fff, 0x12345}) EXPECT_EQ(host.stringText(special(env, nullptr, csidl)), "") << csidl;
  EXPECT_EQ(host.stringText(method<NoArgumentsString>("getWindowsUserProgramsFolder", 8)(env, nullptr)),
            folderFromShell(CSIDL_PROGRAMS));
  EXPECT_EQ(host.stringText(method<NoArgumentsString>("getWindowsAllProgramsFolder", 8)(env, nullptr)),
            folderFromShell(CSIDL_COMMON_PROGRAMS));
}

TEST_F(ShellExports, ShortPathsOfExistingPathsOnly) {
  // A long name with spaces ensures the short form differs from the path itself.
  const std::filesystem::path longFolder = folder.path() / "a folder with a long name";
  std::filesystem::create_directories(longFolder);
  const auto getShortPath = method<StringToString>("getShortPath", 12);
  EXPECT_EQ(host.stringText(getShortPath(env, nullptr, java(longFolder.string()))), shortFormOf(longFolder.string()));
  // For a missing path, and for a null name, the result is null rather than empty text, unlike
  // getEnvShortPath below.
  EXPECT_EQ(getShortPath(env, nullptr, java((folder.path() / "missing").string())), nullptr);
  EXPECT_EQ(getShortPath(env, nullptr, nullptr), nullptr);

  const auto envShortPath = method<StringToString>("getEnvShortPath", 12);
  const ScopedEnvironment vars(
      {{"KX_LONG_FOLDER", longFolder.string()}, {"KX_NOT_A_PATH", "just words"}, {"KX_UNSET_HERE", std::nullopt}});
  EXPECT_EQ(host.stringText(envShortPath(env, nullptr, java("KX_LONG_FOLDER"))), shortFormOf(longFolder.string()));
  // A value that is not an existing path comes back unchanged.
  EXPECT_EQ(host.stringText(envShortPath(env, nullptr, java("KX_NOT_A_PATH"))), "just words");
  // The variable is expected to be unset here, and it reads as empty text.
  EXPECT_EQ(host.stringText(envShortPath(env, nullptr, java("KX_UNSET_HERE"))), "");
  EXPECT_EQ(host.stringText(envShortPath(env, nullptr, nullptr)), "");
}

TEST_F(ShellExports, EnvironmentValuesAndUnsetVariables) {
  // 32000 characters is far past any MAX_PATH-sized buffer, yet under the system's 32767-character
  // limit for an environment value.
  const std::string longValue(32000, 'v');
  const ScopedEnvironment vars({{"KX_SHORT", "value"}, {"KX_LONG", longValue}, {"KX_UNSET_HERE", std::nullopt}});
  const auto getEnv = method<StringToString>("getWindowsEnv", 12);
  EXPECT_EQ(host.stringText(getEnv(env, nullptr, java("KX_SHORT"))), "value");
  EXPECT_EQ(host.stringText(getEnv(env, nullptr, java("KX_LONG"))), longValue);
  EXPECT_EQ(host.stringText(getEnv(env, nullptr, java("KX_UNSET_HERE"))), "");
  // A null name reads as empty text, the same as an unset variable.
  EXPECT_EQ(host.stringText(getEnv(env, nullptr, nullptr)), "");
}
