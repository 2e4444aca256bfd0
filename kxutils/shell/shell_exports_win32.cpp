// Shell integration for the Java side: shortcut files, the application user model id, special
// folders, environment variables and short path names.
#include <windows.h>

#include <jni.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include "frame/java_text_win32.h"
#include "frame/trace_log.h"
#include "jni_support.h"
#include "shell/shortcut_win32.h"
#include "win/owned_handle_win32.h"
#include "win/proc_address_win32.h"

namespace {

using SetAppIdFunction = HRESULT(WINAPI*)(const wchar_t*);

constexpr int kUserPrograms = 2; // CSIDL_PROGRAMS
constexpr int kAllPrograms = 23; // CSIDL_COMMON_PROGRAMS
constexpr DWORD kFolderBuffer = 50000;

// Shared by both shortcut exports: appId is nullptr for the plain one and points to the Java
// argument for the ID one, so a null Java appId there refuses the whole shortcut. Java is told
// nothing either way; the result of createShortcutFile is dropped, and only its trace records a
// failure.
void makeShortcut(JNIEnv* env, const char* tag, jstring linkFile, jstring description, jstring target,
                  jstring arguments, jstring iconFile, jint iconIndex, const jstring* appId) {
  traceLog(tag, "Start");
  // Every text must be given; an empty one is passed on as it is.
  if (linkFile && description && target && arguments && iconFile && (!appId || *appId)) {
    ShortcutRequest request{wideTextOf(env, linkFile),
                            wideTextOf(env, description),
                            wideTextOf(env, target),
                            wideTextOf(env, arguments),
                            wideTextOf(env, iconFile),
                            iconIndex,
                            std::nullopt};
    if (appId) request.appId = wideTextOf(env, *appId);
    createShortcutFile(request);
  }
  traceLog(tag, "End");
}

// The folder's current path, or "" when the shell cannot resolve it.
std::string folderPath(int csidl) {
  std::vector<char> path(kFolderBuffer, '\0'); // more than the shell ever writes (MAX_PATH)
  // Any failed HRESULT gives ""; on success the path is read up to its terminator.
  if (FAILED(SHGetFolderPathA(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path.data()))) return std::string();
  return path.data();
}

jstring programsFolder(JNIEnv* env, const char* tag, int csidl) {
  traceLog(tag, "Start");
  const std::string path = folderPath(csidl);
  traceLog(tag, "End");
  // Converted with javaStringFromAnsi, whereas getSpecialFolderPath hands the same kind of path to
  // newStringUtf.
  return javaStringFromAnsi(env, path.c_str());
}

// The variable's value; "" when it is unset. Values never exceed 32767 characters.
std::string environmentValue(const char* name) {
  std::string value(32999, '\0');
  const DWORD length = GetEnvironmentVariableA(name, value.data(), static_cast<DWORD>(value.size()));
  // GetEnvironmentVariableA returns the length without the terminator when the value fits, the
  // needed size when it does not, and 0 when the variable is unset. A 10-character value gives 10
  // and is kept; a result of 32999 or more empties the string.
  value.resize(length < value.size() ? length : 0);
  return value;
}

// The short form of path, or nothing when it cannot be had.
bool shortPath(const char* path, std::string* shortForm) {
  // The first call asks for the size, terminator included; 0 means no short form can be had, for
  // instance because the path does not exist.
  const DWORD size = GetShortPathNameA(path, nullptr, 0);
  if (size == 0) return false;
  std::string result(size, '\0');
  const DWORD length = GetShortPathNameA(path, result.data(), size);
  // The second call returns the length without the terminator, so it must be below size: size 12
  // gives length 11. A value at or above size means the path changed between the calls and the
  // buffer was too small.
  if (length == 0 || length >= size) return false;
  result.resize(length);
  *shortForm = result;
  return true;
}

} // namespace

extern "C" {

JNIEXPORT void JNICALL Java_ommel_hidden_KXNativeAPI_createShortcut(JNIEnv* env, jclass, jstring linkFile,
                                                                    jstring description, jstring target,
                                                                    jstring arguments, jstring iconFile,
                                                                    jint iconIndex) {
  makeShortcut(env, "CreateShortcut", linkFile, description, target, arguments, iconFile, iconIndex, nullptr);
}

JNIEXPORT void JNICALL Java_ommel_hidden_KXNativeAPI_createShortcutWithID(JNIEnv* env, jclass, jstring linkFile,
                                                                          jstring description, jstring target,
                                                                          jstring arguments, jstring iconFile,
                                                                          jint iconIndex, jstring appId) {
  makeShortcut(env, "createShortcutWithID", linkFile, description, target, arguments, iconFile, iconIndex, &appId);
}

JNIEXPORT jboolean JNICALL Java_ommel_hidden_KXNativeAPI_setAppID(JNIEnv* env, jclass, jstring appId) {
  traceLog("setAppID", "Start");
  bool set = false;
  // A null appId returns false without loading shell32.
  if (appId) {
    const std::wstring id = wideTextOf(env, appId);
    const OwnedModule shell32(LoadLibraryA("shell32.dll"));
    const auto setAppId = procAddress<SetAppIdFunction>(shell32.get(), "SetCurrentProcessExplicitAppUserModelID");
    // Only S_OK counts; a shell32 without the function, or any other result, gives false.
    set = setAppId && setAppId(id.c_str()) == S_OK;
  }
  traceLog("setAppID", "End");
  return set ? JNI_TRUE : JNI_FALSE;
}

JNIEXPORT jstring JNICALL Java_ommel_hidden_KXNativeAPI_getSpecialFolderPath(JNIEnv* env, jclass, jint csidl) {
  // Any CSIDL from Java goes straight to the shell; a failure gives an empty string.
  return kxjni::newStringUtf(env, folderPath(csidl).c_str());
}

JNIEXPORT jstring JNICALL Java_ommel_hidden_KXNativeAPI_getWindowsUserProgramsFolder(JNIEnv* env, jclass) {
  return programsFolder(env, "getWindowsUserProgramsFolder", kUserPrograms);
}

JNIEXPORT jstring JNICALL Java_ommel_hidden_KXNativeAPI_getWindowsAllProgramsFolder(JNIEnv* env, jclass) {
  return programsFolder(env, "getWindowsAllProgramsFolder", kAllPrograms);
}

JNIEXPORT jstring JNICALL Java_ommel_hidden_KXNativeAPI_getShortPath(JNIEnv* env, jclass, jstring path) {
  traceLog("getShortPath", "Start");
  const kxjni::Utf8String longPath(env, path);
  std::string shortForm;
  // The size probe is made here and again inside shortPath; a null path, or a path without a short
  // form, gives Java null.
  if (!longPath || GetShortPathNameA(longPath.c_str(), nullptr, 0) == 0) {
    traceLog("getShortPath", "End 1");
    return nullptr;
  }
  if (!shortPath(longPath.c_str(), &shortForm)) {
    traceLog("getShortPath", "End 2");
    return nullptr;
  }
  traceLog("getShortPath", "End");
  return kxjni::newStringUtf(env, shortForm.c_str());
}

JNIEXPORT jstring JNICALL Java_ommel_hidden_KXNativeAPI_getEnvShortPath(JNIEnv* env, jclass, jstring variableName) {
  traceLog("getEnvShortPath", "Start");
  std::string value;
  {
    const kxjni::Utf8String name(env, variableName);
    if (name) value = environmentValue(name.c_str());
  }
  std::string shortForm;
  // Unlike getShortPath, a failure here falls back to the variable's own value, so an unset
  // variable or a null name gives "" and a path that cannot be shortened is returned unchanged.
  if (GetShortPathNameA(value.c_str(), nullptr, 0) == 0) {
    traceLog("getEnvShortPath", "End 1");
    return kxjni::newStringUtf(env, value.c_str());
  }
  if (!shortPath(value.c_str(), &shortForm)) {
    traceLog("getEnvShortPath", "End 2");
    return kxjni::newStringUtf(env, value.c_str());
  }
  traceLog("getEnvShortPath", "End");
  return kxjni::newStringUtf(env, shortForm.c_str());
}

JNIEXPORT jstring JNICALL Java_ommel_hidden_KXNativeAPI_getWindowsEnv(JNIEnv* env, jclass, jstring variableName) {
  traceLog("getWindowsEnv", "Start");
  std::string value;
  {
    const kxjni::Utf8String name(env, variableName);
    if (name) value = environmentValue(name.c_str());
  }
  traceLog("getWindowsEnv", "End");
  // An unset variable and a null name both give "".
  return kxjni::newStringUtf(env, value.c_str());
}

} // extern "C"
