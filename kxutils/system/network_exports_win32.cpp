// Network facts for the Java side: the adapters with their addresses, and the host name.
#include <windows.h>
#include <winsock2.h>

#include <iphlpapi.h>
#include <jni.h>

#include <memory>
#include <mutex>
#include <string>

#include "frame/trace_log.h"
#include "jni_support.h"
#include "system/hardware_address.h"

namespace {

constexpr const char* kNetworkTag = "GetNetworkInfo";
constexpr int kHostNameBuffer = 3000;
// The adapter list rarely needs more than a second try; a list that keeps growing is not chased.
constexpr int kAdapterListTries = 4;

struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};
using AdapterBuffer = std::unique_ptr<IP_ADAPTER_INFO, FreeDeleter>;

AdapterBuffer allocateAdapters(ULONG size) { return AdapterBuffer(static_cast<IP_ADAPTER_INFO*>(std::malloc(size))); }

// The adapter list, or null (traced) when it cannot be had; an empty list is a failure too.
AdapterBuffer queryAdapters() {
  ULONG size = sizeof(IP_ADAPTER_INFO);
  traceLog(kNetworkTag, "Initial size is %lu", size);
  AdapterBuffer adapters = allocateAdapters(size);
  if (!adapters) {
    traceLog(kNetworkTag, "Error allocating memory needed to call GetAdaptersinfo\n");
    return nullptr;
  }
  traceLog(kNetworkTag, "Querying getAdapterInfo for required size");
  DWORD result = GetAdaptersInfo(adapters.get(), &size);
  for (int attempt = 0; attempt < kAdapterListTries; ++attempt) {
    if (result == ERROR_BUFFER_OVERFLOW) {
      traceLog(kNetworkTag, "Required size is %lu", size);
      adapters = allocateAdapters(size);
      if (!adapters) {
        traceLog(kNetworkTag, "Error allocating memory needed to call GetAdaptersinfo\n");
        return nullptr;
      }
      traceLog(kNetworkTag, "Realloced");
    } else if (result != ERROR_SUCCESS) {
      return nullptr;
    }
    traceLog(kNetworkTag, "Populating GetAdaptersInfo");
    result = GetAdaptersInfo(adapters.get(), &size);
    if (result == ERROR_SUCCESS) return adapters;
  }
  return nullptr;
}

// The five texts of one adapter as a String[5]; null when the JVM could not make it.
jobjectArray adapterTexts(JNIEnv* env, jclass stringClass, const IP_ADAPTER_INFO& adapter) {
  kxjni::LocalRef<jobjectArray> texts(env, env->NewObjectArray(5, stringClass, nullptr));
  if (!texts) return nullptr;
  traceLog(kNetworkTag, "Created string array of size 5");
  const size_t addressLength =
      adapter.AddressLength < MAX_ADAPTER_ADDRESS_LENGTH ? adapter.AddressLength : MAX_ADAPTER_ADDRESS_LENGTH;
  traceLog(kNetworkTag, "Mallocing %d", static_cast<int>(3 * addressLength + 1));
  const std::string address = hardwareAddressText(adapter.Address, addressLength);
  traceLog(kNetworkTag, "Created mac address");
  traceLog(kNetworkTag, "Set EOL to get '%s'", address.c_str());
  const char* elements[5] = {adapter.AdapterName, adapter.Description, address.c_str(),
                             adapter.IpAddressList.IpAddress.String, adapter.GatewayList.IpAddress.String};
  static const char* const kSetLines[5] = {"Set element 0", "Set element 1", "Set 2", "Set 3", "Set 4"};
  for (jsize i = 0; i < 5; ++i) {
    const kxjni::LocalRef<jstring> text(env, kxjni::newStringUtf(env, elements[i]));
    if (!text) return nullptr;
    env->SetObjectArrayElement(texts.get(), i, text.get());
    traceLog(kNetworkTag, "%s", kSetLines[i]);
  }
  return texts.release();
}

struct SocketsStartup {
  std::once_flag attempted;
  bool started = false;
};

} // namespace

extern "C" {

JNIEXPORT jobjectArray JNICALL Java_ommel_hidden_KXNativeAPI_getNetworkInfo(JNIEnv* env, jclass) {
  traceLog(kNetworkTag, "Start");
  const AdapterBuffer adapters = queryAdapters();
  if (!adapters) {
    traceLog(kNetworkTag, "End");
    return nullptr;
  }
  traceLog(kNetworkTag, "Counting");
  jsize count = 0;
  for (const IP_ADAPTER_INFO* a = adapters.get(); a; a = a->Next) ++count;
  traceLog(kNetworkTag, "Counted %d", static_cast<int>(count));

  const kxjni::LocalRef<jclass> stringClass(env, kxjni::findClass(env, "java/lang/String"));
  const kxjni::LocalRef<jclass> rowClass(env, kxjni::findClass(env, "[Ljava/lang/String;"));
  if (!stringClass || !rowClass) return nullptr;
  traceLog(kNetworkTag, "Found required classes");
  kxjni::LocalRef<jobjectArray> rows(env, env->NewObjectArray(count, rowClass.get(), nullptr));
  if (!rows) {
    kxjni::clearException(env);
    return nullptr;
  }
  traceLog(kNetworkTag, "Created an object array");
  jsize index = 0;
  for (const IP_ADAPTER_INFO* a = adapters.get(); a; a = a->Next, ++index) {
    traceLog(kNetworkTag, "Index is %d\n", static_cast<int>(index));
    const kxjni::LocalRef<jobjectArray> row(env, adapterTexts(env, stringClass.get(), *a));
    // A list with an adapter missing would be a wrong answer: no list at all.
    if (!row) {
      kxjni::clearException(env);
      return nullptr;
    }
    env->SetObjectArrayElement(rows.get(), index, row.get());
    traceLog(kNetworkTag, "Set 5");
  }
  traceLog(kNetworkTag, "End");
  return rows.release();
}

JNIEXPORT jstring JNICALL Java_ommel_hidden_KXNativeAPI_getHostname(JNIEnv* env, jclass) {
  // Windows Sockets is started once for the process and never shut down: other threads may use it.
  static SocketsStartup* const sockets = new SocketsStartup;
  traceLog("getHostname", "Start");
  std::call_once(sockets->attempted, [] {
    WSADATA data;
    sockets->started = WSAStartup(MAKEWORD(2, 2), &data) == 0;
  });
  char name[kHostNameBuffer] = {};
  if (!sockets->started || gethostname(name, sizeof name) != 0) {
    traceLog("getHostname", "End 1");
    return env->NewStringUTF("");
  }
  traceLog("getHostname", "End");
  return env->NewStringUTF(name);
}

} // extern "C"
