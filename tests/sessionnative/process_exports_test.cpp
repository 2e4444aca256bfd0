// The process utilities against what Windows itself reports: priority classes, environment values
// (never null for Java), and the windows found by title, where a null title finds none.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "jni_host.h"
#include "session_exports.h"
#include "wine_process.h"

namespace {

using BooleanOfInt = jboolean(JNICALL*)(JNIEnv*, jclass, jint);
using StringOfString = jstring(JNICALL*)(JNIEnv*, jclass, jstring);
using VoidOfString = void(JNICALL*)(JNIEnv*, jclass, jstring);
using Notify = jboolean(JNICALL*)(JNIEnv*, jclass, jstring, jint);

class ProcessExports : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(library.loaded()); }
  void TearDown() override {
    EXPECT_TRUE(host.outstandingAcquisitions().empty());
    EXPECT_FALSE(host.exceptionPending());
  }

  const SessionLibrary library{windowsPathOf(KX_SESSION_DLL)};
  jnihost::Host host;
  JNIEnv* env = host.env();
};

// A plain top-level window of this thread with the given title, destroyed at scope end.
class TitledWindow {
public:
  explicit TitledWindow(const char* title) {
    window_ = CreateWindowExA(0, "STATIC", title, WS_OVERLAPPED, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
  }
  ~TitledWindow() { DestroyWindow(window_); }
  HWND get() const { return window_; }

private:
  HWND window_;
};

} // namespace

TEST_F(ProcessExports, ProcessIdAndWordSizeAreTheSystems) {
  EXPECT_EQ(library.nativeUtils<jint>("getProcessID")(env, nullptr), static_cast<jint>(GetCurrentProcessId()));
  // Wine is 64-bit here, so even the 32-bit build runs on a 64-bit system (under WOW64).
  EXPECT_FALSE(library.nativeUtils<jboolean>("is32Bit")(env, nullptr));
}

TEST_F(ProcessExports, PriorityClassesApplyToTheCurrentProcessByIdOrMinusOne) {
  const auto high = library.nativeUtils<BooleanOfInt>("setProcessPriorityHigh", 12);
  const auto normal = library.nativeUtils<BooleanOfInt>("setProcessPriorityNormal", 12);
  ASSERT_TRUE(high && normal);
  const jint self = static_cast<jint>(GetCurrentProcessId());
  for (const jint id : {jint{-1}, self}) {
    SCOPED_TRACE(id);
    EXPECT_TRUE(high(env, nullptr, id));
    EXPECT_EQ(GetPriorityClass(GetCurrentProcess()), static_cast<DWORD>(ABOVE_NORMAL_PRIORITY_CLASS));
    EXPECT_TRUE(normal(env, nullptr, id));
    EXPECT_EQ(GetPriorityClass(GetCurrentProcess()), static_cast<DWORD>(NORMAL_PRIORITY_CLASS));
  }
  // No process has this id (ids are multiples of four).
  EXPECT_FALSE(high(env, nullptr, 0x7FFFFFF3));
}

// The system keeps values up to 32767 characters, so none is ever too long for the export.
TEST_F(ProcessExports, EnvironmentValuesAreEmptyWhenUnset) {
  const auto getEnv = library.nativeUtils<StringOfString>("getWindowsEnv", 12);
  ASSERT_TRUE(getEnv);
  const std::string longest(32766, 'y');
  SetEnvironmentVariableA("KX_TEST_SET", "some value");
  SetEnvironmentVariableA("KX_TEST_UNSET", nullptr);
  SetEnvironmentVariableA("KX_TEST_LONGEST", longest.c_str());
  struct Case {
    const char* name;
    std::string expected;
  };
  for (const Case& c :
       {Case{"KX_TEST_SET", "some value"}, Case{"KX_TEST_UNSET", ""}, Case{"KX_TEST_LONGEST", longest}}) {
    SCOPED_TRACE(c.name);
    const jstring value = getEnv(env, nullptr, host.newString(c.name));
    ASSERT_NE(value, nullptr);
    EXPECT_TRUE(host.stringText(value) == c.expected) << host.stringText(value).size() << " characters";
  }
  const jstring none = getEnv(env, nullptr, nullptr);
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(host.stringText(none), "");
  for (const char* name : {"KX_TEST_SET", "KX_TEST_LONGEST"}) SetEnvironmentVariableA(name, nullptr);
}

TEST_F(ProcessExports, WindowsAreFoundByTheirExactTitleOnly) {
  const auto notify = library.nativeUtils<Notify>("notifyUser", 16);
  const auto onTop = library.nativeUtils<VoidOfString>("setForceOnTop", 12);
  ASSERT_TRUE(notify && onTop);
  const TitledWindow window("kx process exports window");
  ASSERT_NE(window.get(), nullptr);

  EXPECT_TRUE(notify(env, nullptr, host.newString("kx process exports window"), 3));
  EXPECT_FALSE(notify(env, nullptr, host.newString("kx process exports"), 3));
  // A null title would match any window, this one included: it names none.
  EXPECT_FALSE(notify(env, nullptr, nullptr, 3));

  EXPECT_EQ(GetWindowLongA(window.get(), GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
  onTop(env, nullptr, host.newString("kx process exports window"));
  EXPECT_NE(GetWindowLongA(window.get(), GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
  onTop(env, nullptr, nullptr);
}
