// Calls into the registered Java listener from a thread of the library's own: a thread that lives
// on outside any Java call, so nothing may be left pending or referenced after a call.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "events/listener_call.h"
#include "jni_host.h"
#include "jni_support.h"

namespace {

constexpr const char* kListener = "com/nvk/utils/NativeEventUtil";

} // namespace

TEST(ListenerCall, MethodsAreCalledOnAThreadOfTheLibraryWithNothingLeftBehind) {
  jnihost::Host host;
  std::vector<std::string> faults;
  host.setFaultHandler([&](const std::string& message) { faults.push_back(message); });
  std::vector<std::string> calls;
  host.defineClass(kListener);
  host.addMethod(kListener, "willSleep", "()V", [&](JNIEnv*, jobject, const jvalue*) {
    calls.push_back("willSleep");
    return jnihost::noValue();
  });
  host.addMethod(kListener, "didWake", "()V", [&](JNIEnv* env, jobject, const jvalue*) {
    calls.push_back("didWake");
    env->ThrowNew(env->FindClass("java/lang/IllegalStateException"), "from the listener");
    return jnihost::noValue();
  });
  host.addMethod(kListener, "sessionActivated", "(I)V", [&](JNIEnv*, jobject, const jvalue*) {
    calls.push_back("sessionActivated(I)");
    return jnihost::noValue();
  });
  const kxjni::GlobalRef listener(host.env(), host.newObject(kListener));

  std::thread([&] {
    const kxjni::AttachedThread attached(listener.vm(), kxjni::AttachedThread::DetachAtEnd,
                                         kxjni::AttachedThread::Daemon, "listener");
    JNIEnv* env = attached.env();
    ASSERT_NE(env, nullptr);
    const size_t references = host.localReferenceCount();
    for (int round = 0; round < 3; ++round) {
      for (const char* name : {"willSleep", "didWake", "sessionActivated", "sessionActivatedGlobal"}) {
        callListenerMethod(env, listener.get(), name);
        EXPECT_FALSE(host.exceptionPending()) << name;
        EXPECT_EQ(host.localReferenceCount(), references) << name;
      }
    }
  }).join();

  EXPECT_TRUE(faults.empty()) << faults.front();
  EXPECT_EQ(calls, (std::vector<std::string>{"willSleep", "didWake", "willSleep", "didWake", "willSleep", "didWake"}));
  const std::vector<jnihost::ThreadRecord> threads = host.threadHistory();
  ASSERT_EQ(threads.size(), 2u);
  EXPECT_EQ(threads[1].name, "listener");
  EXPECT_TRUE(threads[1].daemon);
  EXPECT_TRUE(threads[1].detached);
}
