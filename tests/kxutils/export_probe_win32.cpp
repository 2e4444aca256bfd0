// Runs one trace scenario through the built library's exports in a process of its own, so the
// scenario meets the library's process-wide trace state untested:
// `kxutils_export_probe <dll> <scenario>` in a folder with or without the marker.
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "jni_host.h"
#include "kxutils_library.h"

namespace {

// A key no test creates, so the exports meet a missing key.
constexpr const char* kMissingKey = "Software\\KxUtilsTest-never-created";

void readMissingValue(const KxUtilsLibrary& library, JNIEnv* env) {
  library.regGet(env, nullptr, env->NewStringUTF("HKCU"), env->NewStringUTF(kMissingKey), env->NewStringUTF("v"));
}

} // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const KxUtilsLibrary library(argv[1]);
  if (!library.complete()) return 3;
  jnihost::Host host;
  JNIEnv* env = host.env();
  const char* scenario = argv[2];

  if (std::strcmp(scenario, "start-end") == 0) {
    readMissingValue(library, env);
    library.regSet(env, nullptr, env->NewStringUTF("HKCU"), env->NewStringUTF(kMissingKey), env->NewStringUTF("v"),
                   env->NewStringUTF("1"), env->NewStringUTF("REG_SZ"));
    return 0;
  }
  if (std::strcmp(scenario, "marker-created-later") == 0) {
    readMissingValue(library, env);
    if (std::FILE* marker = std::fopen("debug-kx.txt", "w")) std::fclose(marker);
    readMissingValue(library, env);
    return 0;
  }
  // Window lookups that find nothing, by a title no window has and by a null title.
  if (std::strcmp(scenario, "window-not-found") == 0) {
    using SetForceOnTop = void(JNICALL*)(JNIEnv*, jclass, jstring);
    using NotifyUser = jboolean(JNICALL*)(JNIEnv*, jclass, jstring, jint);
    const auto setForceOnTop = library.method<SetForceOnTop>("setForceOnTop", 12);
    const auto notifyUser = library.method<NotifyUser>("notifyUser", 16);
    if (!setForceOnTop || !notifyUser) return 3;
    const jstring missing = env->NewStringUTF("Kx no such window");
    setForceOnTop(env, nullptr, missing);
    const bool found = notifyUser(env, nullptr, missing, 2) || notifyUser(env, nullptr, nullptr, 2);
    return found ? 4 : 0;
  }
  // Java threads calling an export for the first time at the same moment, then `calls` times each.
  if (std::strcmp(scenario, "threads-together") == 0 && argc > 4) {
    const int threadCount = std::atoi(argv[3]);
    const int calls = std::atoi(argv[4]);
    std::atomic<int> waiting{threadCount};
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t)
      threads.emplace_back([&] {
        void* threadEnv = nullptr;
        if (host.vm()->AttachCurrentThread(&threadEnv, nullptr) != JNI_OK) std::abort();
        waiting.fetch_sub(1);
        while (waiting.load() > 0) {}
        for (int i = 0; i < calls; ++i) readMissingValue(library, static_cast<JNIEnv*>(threadEnv));
        host.vm()->DetachCurrentThread();
      });
    for (auto& thread : threads) thread.join();
    return 0;
  }
  return 2;
}
