// The system-information exports of the built library against what Windows (Wine) itself reports,
// called as a JVM would call them.
#include <windows.h>
#include <winsock2.h>

#include <iphlpapi.h>

#include <algorithm>
#include <string>
#include <vector>

#include "java_caller.h"
#include "system/hardware_address.h"

namespace {

using NoArgumentsObject = jobject(JNICALL*)(JNIEnv*, jclass);
using NoArgumentsLong = jlong(JNICALL*)(JNIEnv*, jclass);
using NoArgumentsBoolean = jboolean(JNICALL*)(JNIEnv*, jclass);
using NoArgumentsInt = jint(JNICALL*)(JNIEnv*, jclass);
using IntToBoolean = jboolean(JNICALL*)(JNIEnv*, jclass, jint);
using IntToLong = jlong(JNICALL*)(JNIEnv*, jclass, jint);
using StringToBoolean = jboolean(JNICALL*)(JNIEnv*, jclass, jstring);
using StringToVoid = void(JNICALL*)(JNIEnv*, jclass, jstring);
using ObjectToVoid = void(JNICALL*)(JNIEnv*, jclass, jobject);

// The class that getWindowsVersionInfo receives its object from; the test defines it together with
// its fields.
constexpr const char* kVersionClass = "test/WindowsVersion";

class SystemExports : public JavaCallerTest {};

// What GetAdaptersInfo itself lists: name, description, hardware address, first IPv4, first gateway.
std::vector<std::vector<std::string>> adaptersAsListed() {
  ULONG size = 0;
  // With a null buffer the call only reports the size it needs; its return value is ignored
  // because only the size is used.
  GetAdaptersInfo(nullptr, &size);
  // A reported size of 0 still gets one byte, so data() points at storage; the second call's
  // result alone decides whether any rows are listed.
  std::vector<unsigned char> buffer(size ? size : 1);
  auto* first = reinterpret_cast<IP_ADAPTER_INFO*>(buffer.data());
  std::vector<std::vector<std::string>> rows;
  // Any failure, including having no adapters, gives an empty list; the test reads that as
  // expecting a null array from the export.
  if (GetAdaptersInfo(first, &size) != ERROR_SUCCESS) return rows;
  // Only the first address and the first gateway of each adapter are taken; each row of the export
  // must hold exactly these five texts, in this order.
  for (const IP_ADAPTER_INFO* a = first; a; a = a->Next)
    rows.push_back({a->AdapterName, a->Description, hardwareAddressText(a->Address, a->AddressLength),
                    a->IpAddressList.IpAddress.String, a->GatewayList.IpAddress.String});
  return rows;
}

} // namespace

TEST_F(SystemExports, NetworkInfoListsTheAdaptersAsTheSystemDoes) {
  const auto rows = static_cast<jobjectArray>(method<NoArgumentsObject>("getNetworkInfo", 8)(env, nullptr));
  const auto expected = adaptersAsListed();
  // With no adapters listed, the export must return null rather than an empty array.
  if (expected.empty()) {
    EXPECT_EQ(rows, nullptr);
    return;
  }
  ASSERT_NE(rows, nullptr);
  std::vector<std::vector<std::string>> listed;
  // Each element is itself a string array; texts turns it into a row so that the whole table can
  // be compared at once.
  for (jsize i = 0; i < env->GetArrayLength(rows); ++i)
    listed.push_back(texts(static_cast<jobjectArray>(env->GetObjectArrayElement(rows, i))));
  EXPECT_EQ(listed, expected);
}

TEST_F(SystemExports, HostNameIsTheSocketsHostName) {
  WSADATA data;
  // Winsock has to be started before gethostname can answer; WSACleanup at the end balances it.
  ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
  char name[256] = {};
  ASSERT_EQ(gethostname(name, sizeof name), 0);
  const auto getHostname = method<NoArgumentsObject>("getHostname", 8);
  // The export is called twice, so a second call must give the same name as the first.
  for (int call = 0; call < 2; ++call)
    EXPECT_EQ(host.stringText(static_cast<jstring>(getHostname(env, nullptr))), name);
  WSACleanup();
}

// The eight fields are set on the object's own class; an object without them, or none, is left alone.
TEST_F(SystemExports, VersionFieldsAreSetOnTheGivenObject) {
  host.defineClass(kVersionClass);
  for (const char* name : {"dwMajorVersion", "dwMinorVersion", "dwBuildNumber", "dwPlatformId"})
    host.addField(kVersionClass, name, "I");
  for (const char* name : {"wServicePackMajor", "wServicePackMinor", "wSuiteMask"})
    host.addField(kVersionClass, name, "S");
  host.addField(kVersionClass, "wProductType", "B");
  const auto getVersion = method<ObjectToVoid>("getWindowsVersionInfo", 12);

  const jobject info = host.newObject(kVersionClass);
  getVersion(env, nullptr, info);
  // The version the system really runs, whatever a program's manifest makes GetVersionEx answer.
  using RtlGetVersionFunction = LONG(WINAPI*)(OSVERSIONINFOEXW*);
  // RtlGetVersion is looked up by name in ntdll at run time; the cast goes through void* to turn
  // the FARPROC into the typed function pointer.
  const auto rtlGetVersion = reinterpret_cast<RtlGetVersionFunction>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "RtlGetVersion")));
  ASSERT_NE(rtlGetVersion, nullptr);
  OSVERSIONINFOEXW reported = {};
  reported.dwOSVersionInfoSize = sizeof reported;
  // RtlGetVersion returns an NTSTATUS, and 0 means success.
  ASSERT_EQ(rtlGetVersion(&reported), 0);
  EXPECT_EQ(host.fieldValue(info, "dwMajorVersion").i, static_cast<jint>(reported.dwMajorVersion));
  EXPECT_EQ(host.fieldValue(info, "dwMinorVersion").i, static_cast<jint>(reported.dwMinorVersion));
  EXPECT_EQ(host.fieldValue(info, "dwBuildNumber").i, static_cast<jint>(reported.dwBuildNumber));
  // The platform id is compared with the constant for NT rather than with the reported structure.
  EXPECT_EQ(host.fieldValue(info, "dwPlatformId").i, VER_PLATFORM_WIN32_NT);
  EXPECT_EQ(host.fieldValue(info, "wServicePackMajor").s, static_cast<jshort>(reported.wServicePackMajor));
  EXPECT_EQ(host.fieldValue(info, "wSuiteMask").s, static_cast<jshort>(reported.wSuiteMask));
  EXPECT_EQ(host.fieldValue(info, "wProductType").b, static_cast<jbyte>(reported.wProductType));

  // A null object and a string object that lacks the fields must both return without a fault;
  // nothing else is checked.
  getVersion(env, nullptr, nullptr);
  getVersion(env, nullptr, host.newString("not a version object"));
}

TEST_F(SystemExports, MemoryAndWidthAndProcessId) {
  MEMORYSTATUSEX status = {};
  status.dwLength = sizeof status;
  ASSERT_TRUE(GlobalMemoryStatusEx(&status));
  // Total physical memory must match exactly, while free memory changes between calls, so it is
  // only bounded by 0 and the total.
  EXPECT_EQ(method<NoArgumentsLong>("getWindowsTotalMemory", 8)(env, nullptr), static_cast<jlong>(status.ullTotalPhys));
  const jlong free = method<NoArgumentsLong>("getWindowsFreeMemory", 8)(env, nullptr);
  EXPECT_GT(free, 0);
  EXPECT_LE(free, static_cast<jlong>(status.ullTotalPhys));

  BOOL wow64 = FALSE;
  ASSERT_TRUE(IsWow64Process(GetCurrentProcess(), &wow64));
  // is32Bit must be true only for a build with 4-byte pointers that is not running under WOW64.
  EXPECT_EQ(method<NoArgumentsBoolean>("is32Bit", 8)(env, nullptr), sizeof(void*) == 4 && !wow64);
  EXPECT_EQ(method<NoArgumentsInt>("getProcessID", 8)(env, nullptr), static_cast<jint>(GetCurrentProcessId()));
  // Wine answers true whatever the process declared.
  EXPECT_TRUE(method<NoArgumentsBoolean>("isProcessDPIAware", 8)(env, nullptr));
}

// High and Low move one step from normal; -1 and the own id mean this process; a process that cannot
// be opened gives false.
TEST_F(SystemExports, PrioritiesMoveOneStepFromNormal) {
  // Each priority export, paired with the class it must leave the process in.
  const struct {
    const char* method;
    DWORD priorityClass;
  } cases[] = {{"setProcessPriorityHigh", ABOVE_NORMAL_PRIORITY_CLASS},
               {"setProcessPriorityLow", BELOW_NORMAL_PRIORITY_CLASS},
               {"setProcessPriorityNormal", NORMAL_PRIORITY_CLASS}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method);
    const auto setPriority = method<IntToBoolean>(c.method, 12);
    // Both -1 and the real process id must address this process.
    for (const jint self : {jint{-1}, static_cast<jint>(GetCurrentProcessId())}) {
      // Starting from idle makes every change visible, including the one to normal, which the
      // process would otherwise already be in.
      ASSERT_TRUE(SetPriorityClass(GetCurrentProcess(), IDLE_PRIORITY_CLASS));
      EXPECT_TRUE(setPriority(env, nullptr, self));
      EXPECT_EQ(GetPriorityClass(GetCurrentProcess()), c.priorityClass);
    }
    EXPECT_FALSE(setPriority(env, nullptr, 0x7ffffff0)); // no such process
  }
  // Puts the normal class back, so that later tests run at the usual priority.
  SetPriorityClass(GetCurrentProcess(), NORMAL_PRIORITY_CLASS);
}

TEST_F(SystemExports, CurrentFolderIsSetOnlyToAnExistingFolder) {
  // The starting folder is saved and restored at the end, because the current folder is shared by
  // the whole process.
  char before[MAX_PATH] = {};
  ASSERT_TRUE(GetCurrentDirectoryA(MAX_PATH, before));
  char temp[MAX_PATH] = {};
  ASSERT_TRUE(GetTempPathA(MAX_PATH, temp));
  const auto setFolder = method<StringToBoolean>("setCurrentDirectory", 12);

  EXPECT_TRUE(setFolder(env, nullptr, java(temp)));
  char now[MAX_PATH] = {};
  GetCurrentDirectoryA(MAX_PATH, now);
  // GetTempPathA ends in a backslash and GetCurrentDirectoryA does not, so one is appended before
  // the comparison.
  EXPECT_EQ(std::string(now) + "\\", std::string(temp));
  // A folder that does not exist, a null string and an empty string must each return false.
  EXPECT_FALSE(setFolder(env, nullptr, java(std::string(temp) + "no-such-folder-here")));
  EXPECT_FALSE(setFolder(env, nullptr, nullptr));
  EXPECT_FALSE(setFolder(env, nullptr, java("")));
  SetCurrentDirectoryA(before);
}

// Wine has the US English layout only.
TEST_F(SystemExports, KeyboardLayoutsOfThisThreadAndTheList) {
  EXPECT_EQ(host.stringText(static_cast<jstring>(method<NoArgumentsObject>("getKeyboardLayoutName", 8)(env, nullptr))),
            "00000409");
  const jlong own =
      method<IntToLong>("getCurrentKeyboardLayoutForThread", 12)(env, nullptr, static_cast<jint>(GetCurrentThreadId()));
  // The low word of the layout handle is the language id, 0x0409 for US English.
  EXPECT_EQ(own & 0xffff, 0x0409);
  // The export's value must equal the calling thread's own layout handle, widened through
  // intptr_t.
  EXPECT_EQ(own, static_cast<jlong>(reinterpret_cast<intptr_t>(GetKeyboardLayout(0))));

  const auto list = static_cast<jlongArray>(method<NoArgumentsObject>("getKeyboardLayoutList", 8)(env, nullptr));
  ASSERT_NE(list, nullptr);
  std::vector<jlong> layouts(static_cast<size_t>(env->GetArrayLength(list)));
  // GetLongArrayRegion is skipped for an empty array; the find below then fails the test.
  if (!layouts.empty()) env->GetLongArrayRegion(list, 0, static_cast<jsize>(layouts.size()), layouts.data());
  EXPECT_NE(std::find(layouts.begin(), layouts.end(), own), layouts.end());

  const jlong foreground = method<NoArgumentsLong>("getCurrentKeyboardLayout", 8)(env, nullptr);
  // Only a range is checked for the foreground layout, not an exact value.
  EXPECT_GE(foreground, 0);
  EXPECT_LE(foreground, 0x0FFFFFFF);

  const auto load = method<StringToVoid>("loadKeyboardLayoutName", 12);
  // A valid name, a null and a string that is not a layout must each return without a fault;
  // nothing else is checked.
  load(env, nullptr, java("00000409"));
  load(env, nullptr, nullptr);
  load(env, nullptr, java("not a layout"));
  // -1 matches no thread, so this call only has to return.
  method<IntToLong>("getCurrentKeyboardLayoutForThread", 12)(env, nullptr, -1); // no such thread: no fault
}
