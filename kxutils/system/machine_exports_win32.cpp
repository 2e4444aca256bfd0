// Facts about the machine for the Java side: the Windows version, physical memory, the width of the
// system, DPI awareness and keyboard layouts.
#include <windows.h>

#include <jni.h>

#include <vector>

#include "frame/trace_log.h"
#include "jni_support.h"
#include "win/owned_handle_win32.h"
#include "win/proc_address_win32.h"

namespace {

using RtlGetVersionFunction = LONG(WINAPI*)(OSVERSIONINFOEXW*);
using IsWow64ProcessFunction = BOOL(WINAPI*)(HANDLE, BOOL*);
using IsProcessDPIAwareFunction = BOOL(WINAPI*)();

// Holds the version fields that the wide and narrow version structures share, so either source
// fills the Java object by the same path.
struct VersionFields {
  DWORD major, minor, build, platform;
  WORD servicePackMajor, servicePackMinor, suiteMask;
  BYTE productType;
};

// Fields the object's class lacks are left alone.
void setVersionFields(JNIEnv* env, jobject info, const VersionFields& v) {
  kxjni::setInt(env, info, "dwMajorVersion", static_cast<jint>(v.major));
  kxjni::setInt(env, info, "dwMinorVersion", static_cast<jint>(v.minor));
  kxjni::setInt(env, info, "dwBuildNumber", static_cast<jint>(v.build));
  kxjni::setInt(env, info, "dwPlatformId", static_cast<jint>(v.platform));
  // The WORD values are cast to jshort and wrap, so a suite mask of 0x8000 or more reaches Java as
  // a negative short.
  const struct {
    const char* name;
    WORD value;
  } shorts[] = {{"wServicePackMajor", v.servicePackMajor},
                {"wServicePackMinor", v.servicePackMinor},
                {"wSuiteMask", v.suiteMask}};
  for (const auto& s : shorts)
    if (jfieldID id = kxjni::fieldId(env, info, s.name, "S"))
      env->SetShortField(info, id, static_cast<jshort>(s.value));
  if (jfieldID id = kxjni::fieldId(env, info, "wProductType", "B"))
    env->SetByteField(info, id, static_cast<jbyte>(v.productType));
}

// Serves both OSVERSIONINFOEXW and OSVERSIONINFOEXA, since it reads only fields the two have under
// the same name and type.
template <typename Info> VersionFields versionFieldsOf(const Info& i) {
  return {i.dwMajorVersion,    i.dwMinorVersion,    i.dwBuildNumber, i.dwPlatformId,
          i.wServicePackMajor, i.wServicePackMinor, i.wSuiteMask,    i.wProductType};
}

// MEMORYSTATUSEX, or nothing.
bool memoryStatus(MEMORYSTATUSEX* status) {
  // GlobalMemoryStatusEx fails unless dwLength holds the structure's size before the call.
  status->dwLength = sizeof *status;
  return GlobalMemoryStatusEx(status) != FALSE;
}

// A handle with its top bit set, such as 0x80000000 in the 32-bit build, gives -2147483648 rather
// than 2147483648.
jlong layoutAsLong(HKL layout) {
  // Through a signed integer of the handle's own width: the 32-bit build sign-extends.
  return static_cast<jlong>(reinterpret_cast<intptr_t>(layout));
}

} // namespace

extern "C" {

JNIEXPORT void JNICALL Java_ommel_hidden_KXNativeAPI_getWindowsVersionInfo(JNIEnv* env, jclass, jobject info) {
  traceLog("getWindowsVersionInfo", "Start");
  // RtlGetVersion tells the truth where GetVersionEx answers what the manifest allows.
  const auto rtlGetVersion = procAddress<RtlGetVersionFunction>(GetModuleHandleA("ntdll.dll"), "RtlGetVersion");
  OSVERSIONINFOEXW exact = {};
  exact.dwOSVersionInfoSize = sizeof exact;
  // RtlGetVersion returns an NTSTATUS that is zero on success, and only then is the fallback
  // skipped.
  if (rtlGetVersion && rtlGetVersion(&exact) == 0) {
    setVersionFields(env, info, versionFieldsOf(exact));
    return;
  }
  OSVERSIONINFOEXA reported = {};
  reported.dwOSVersionInfoSize = sizeof reported;
  // The extended structure begins like OSVERSIONINFOA, and its size field asks for the extra
  // fields too. The result is not checked, so after a failure Java gets the zeroed fields.
  GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&reported));
  setVersionFields(env, info, versionFieldsOf(reported));
  traceLog("getWindowsVersionInfo", "End");
}

JNIEXPORT jlong JNICALL Java_ommel_hidden_KXNativeAPI_getWindowsTotalMemory(JNIEnv*, jclass) {
  MEMORYSTATUSEX status;
  return memoryStatus(&status) ? static_cast<jlong>(status.ullTotalPhys) : -1;
}

JNIEXPORT jlong JNICALL Java_ommel_hidden_KXNativeAPI_getWindowsFreeMemory(JNIEnv*, jclass) {
  MEMORYSTATUSEX status;
  return memoryStatus(&status) ? static_cast<jlong>(status.ullAvailPhys) : -1;
}

JNIEXPORT jboolean JNICALL Java_ommel_hidden_KXNativeAPI_is32Bit(JNIEnv*, jclass) {
#if defined(_WIN64)
  // A 64-bit build can only run on 64-bit Windows.
  return JNI_FALSE;
#else
  const auto isWow64Process = procAddress<IsWow64ProcessFunction>(GetModuleHandleA("kernel32"), "IsWow64Process");
  BOOL wow64 = FALSE;
  // The 32-bit build reports false only when it runs under WOW64. A missing or failing
  // IsWow64Process leaves the answer true.
  if (isWow64Process && isWow64Process(GetCurrentProcess(), &wow64) && wow64) return JNI_FALSE;
  return JNI_TRUE;
#endif
}

JNIEXPORT jboolean JNICALL Java_ommel_hidden_KXNativeAPI_isProcessDPIAware(JNIEnv*, jclass) {
  traceLog("isProcessDPIAware", "Start");
  const OwnedModule user32(LoadLibraryA("user32.dll"));
  const auto isAware = procAddress<IsProcessDPIAwareFunction>(user32.get(), "IsProcessDPIAware");
  // False when user32 could not be loaded or does not have the function.
  const bool aware = isAware && isAware();
  traceLog("isProcessDPIAware", "End");
  return aware ? JNI_TRUE : JNI_FALSE;
}

JNIEXPORT jstring JNICALL Java_ommel_hidden_KXNativeAPI_getKeyboardLayoutName(JNIEnv* env, jclass) {
  char name[100] = {}; // KL_NAMELENGTH is 9; the system never writes more
  if (!GetKeyboardLayoutNameA(name)) return nullptr;
  return kxjni::newStringUtf(env, name);
}

JNIEXPORT void JNICALL Java_ommel_hidden_KXNativeAPI_loadKeyboardLayoutName(JNIEnv* env, jclass, jstring layoutId) {
  const kxjni::Utf8String id(env, layoutId);
  // A string that could not be converted loads nothing. The handle LoadKeyboardLayoutA returns is
  // not kept.
  if (id) LoadKeyboardLayoutA(id.c_str(), KLF_ACTIVATE);
}

JNIEXPORT jlong JNICALL Java_ommel_hidden_KXNativeAPI_getCurrentKeyboardLayout(JNIEnv*, jclass) {
  const HWND foreground = GetForegroundWindow();
  // With no foreground window there is no thread to ask, so 0 is returned.
  if (!foreground) return 0;
  // The layout is that of the thread owning the foreground window, and that thread may belong to
  // another process.
  const HKL layout = GetKeyboardLayout(GetWindowThreadProcessId(foreground, nullptr));
  // Unlike layoutAsLong, this keeps only the low 28 bits of the handle, so the result is never
  // negative.
  return static_cast<jlong>(reinterpret_cast<uintptr_t>(layout) & 0x0FFFFFFF);
}

JNIEXPORT jlong JNICALL Java_ommel_hidden_KXNativeAPI_getCurrentKeyboardLayoutForThread(JNIEnv*, jclass,
                                                                                        jint threadId) {
  // A thread id of 0 asks for the calling thread's layout.
  return layoutAsLong(GetKeyboardLayout(static_cast<DWORD>(threadId)));
}

JNIEXPORT jlongArray JNICALL Java_ommel_hidden_KXNativeAPI_getKeyboardLayoutList(JNIEnv* env, jclass) {
  // Asked with a size of zero, the call only counts the layouts.
  const int count = GetKeyboardLayoutList(0, nullptr);
  if (count < 0) return nullptr;
  std::vector<HKL> layouts(static_cast<size_t>(count));
  // A layout removed in between makes the second answer shorter; never report more than it filled.
  const int filled = count ? GetKeyboardLayoutList(count, layouts.data()) : 0;
  std::vector<jlong> values;
  // Both bounds keep the index inside layouts, whatever the second call returns.
  for (int i = 0; i < filled && i < count; ++i) values.push_back(layoutAsLong(layouts[static_cast<size_t>(i)]));
  jlongArray result = env->NewLongArray(static_cast<jsize>(values.size()));
  // When the array cannot be allocated, the pending Java exception is cleared and Java gets null
  // instead.
  if (!result) {
    kxjni::clearException(env);
    return nullptr;
  }
  // An empty list still gives a zero-length array, not null.
  if (!values.empty()) env->SetLongArrayRegion(result, 0, static_cast<jsize>(values.size()), values.data());
  return result;
}

} // extern "C"
