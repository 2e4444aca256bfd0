/*
 * Runs a body on a thread attached to the host's VM and publishes its result, any pending
 * exception and its finished state through atomics that the test polls.
 */
#include <windows.h>

#include "java_thread.h"

JavaThread::JavaThread(jnihost::Host& host, std::function<jint(JNIEnv*)> body) {
  std::atomic<bool> started{false};
  thread_ = std::thread([this, &host, &started, body = std::move(body)] {
    id_.store(GetCurrentThreadId());
    void* env = nullptr;
    const bool attached = host.vm()->AttachCurrentThread(&env, nullptr) == JNI_OK;
    // started lives on the constructor's stack, and the constructor waits for this store, so id_
    // is already set when it returns.
    started.store(true);
    if (attached) {
      result_.store(body(static_cast<JNIEnv*>(env)));
      exceptionPending_.store(host.exceptionPending());
      host.clearException();
      host.vm()->DetachCurrentThread();
    }
    finished_.store(true);
  });
  while (!started.load()) Sleep(1);
}

JavaThread::~JavaThread() {
  if (!finished_.load()) PostThreadMessageA(id_.load(), WM_QUIT, 0, 0);
  thread_.join();
}

bool JavaThread::finishesWithin(DWORD ms) const {
  const ULONGLONG end = GetTickCount64() + ms;
  while (!finished_.load()) {
    if (GetTickCount64() > end) return false;
    Sleep(5);
  }
  return true;
}
