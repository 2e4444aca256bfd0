// A thread of the test that plays a Java thread: attached to the JNI host while it runs its body, as
// the JVM attaches the threads that call native methods.
#pragma once

#include <windows.h>

#include <jni.h>

#include <atomic>
#include <functional>
#include <thread>

#include "jni_host.h"

class JavaThread {
public:
  // Runs body(env) on a new thread attached to host; its result is kept.
  JavaThread(jnihost::Host& host, std::function<jint(JNIEnv*)> body);
  // A thread still running then (a message loop that was never told to end) is sent the quit
  // message first, so a failing test does not hang.
  ~JavaThread();
  JavaThread(const JavaThread&) = delete;
  JavaThread& operator=(const JavaThread&) = delete;

  bool finished() const { return finished_.load(); }
  bool finishesWithin(DWORD ms) const;
  jint result() const { return result_.load(); }
  // Whether the body left a Java exception pending on its thread.
  bool leftExceptionPending() const { return exceptionPending_.load(); }
  DWORD id() const { return id_.load(); }

private:
  std::atomic<bool> finished_{false};
  std::atomic<jint> result_{0};
  std::atomic<bool> exceptionPending_{false};
  std::atomic<DWORD> id_{0};
  std::thread thread_;
};
