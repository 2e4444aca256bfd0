// The event listener of the built library, driven by the messages Windows would send to its two
// windows, with a listener object of the JNI host. Real power and session changes cannot be made
// under Wine (its session notifications are stubs); the messages they bring are sent instead.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "events/event_listener.h"
#include "jni_host.h"
#include "session_exports.h"
#include "wine_process.h"

namespace {

// Class the host defines for the full listener; the fixture gives it a plain and a "Global" method
// for each name in kCallbacks.
constexpr const char* kListenerClass = "com/nvk/utils/NativeEventUtil";
constexpr UINT kSessionChange = 0x2B1;
// Each name is registered twice, plain and with "Global" appended, so these five names give ten
// no-argument void methods.
const char* const kCallbacks[] = {"powerOrLogoff", "willSleep", "didWake", "sessionActivated", "sessionDeactivated"};

using ListenerExport = void(JNICALL*)(JNIEnv*, jobject);

// EnumWindows callback that collects each top-level window of this process whose class is
// SHDummyWindowClass into the vector passed through context; returning TRUE keeps the enumeration
// going over all windows.
BOOL CALLBACK addListenerWindow(HWND window, LPARAM context) {
  char name[64] = "";
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  // A class name longer than the 63 characters the buffer holds comes back cut short and fails the
  // comparison; windows of other processes are never collected, even with the same class.
  if (process == GetCurrentProcessId() && GetClassNameA(window, name, sizeof(name)) &&
      std::string(name) == "SHDummyWindowClass")
    reinterpret_cast<std::vector<HWND>*>(context)->push_back(window);
  return TRUE;
}

// A snapshot taken at the time of the call; the tests expect two windows while a listener is set
// and none after removal.
std::vector<HWND> listenerWindows() {
  std::vector<HWND> windows;
  EnumWindows(addListenerWindow, reinterpret_cast<LPARAM>(&windows));
  return windows;
}

class EventListener : public ::testing::Test {
protected:
  EventListener() {
    // The handler takes the same mutex as the callbacks, so faults and calls can be written from
    // listener threads while the test reads them.
    host.setFaultHandler([this](const std::string& message) {
      const std::lock_guard<std::mutex> lock(mutex);
      faults.push_back(message);
    });
    host.defineClass(kListenerClass);
    for (const char* callback : kCallbacks)
      for (const std::string& name : {std::string(callback), std::string(callback) + "Global"})
        host.addMethod(kListenerClass, name, "()V", [this, name](JNIEnv* env, jobject, const jvalue*) {
          const std::lock_guard<std::mutex> lock(mutex);
          calls.push_back(name);
          // Records the local reference count seen as each callback starts; TearDown requires all
          // counts of one thread to be equal, so a thread that leaked one reference per event
          // would show counts such as 3, 4, 5 and fail.
          referencesByThread[std::this_thread::get_id()].push_back(host.localReferenceCount());
          // Matches the exact name only: with throwing set to "willSleep", willSleepGlobal still
          // returns normally.
          if (name == throwing) env->ThrowNew(env->FindClass("java/lang/IllegalStateException"), "listener fails");
          return jnihost::noValue();
        });
    // The object each fixture test hands to set; a test may replace it, and TearDown removes
    // whichever object is held then.
    listener = host.newObject(kListenerClass);
  }
  // The constructor has already built the host and listener; a failed library load or a missing
  // export stops the test here, before set or remove is called.
  void SetUp() override { ASSERT_TRUE(library.loaded() && set && remove); }
  void TearDown() override {
    // Runs after every test, including one that already removed the listener, so removing twice
    // must leave no windows, faults or pending exception.
    remove(env, listener);
    EXPECT_TRUE(listenerWindows().empty());
    // The streamed message is only evaluated when the expectation fails, so front() is never taken
    // on an empty vector.
    EXPECT_TRUE(faults.empty()) << faults.front();
    EXPECT_FALSE(host.exceptionPending());
    // Each vector has at least one entry, since entries only come from push_back, so
    // counts.front() is valid; the check passes when every count of a thread equals the first.
    for (const auto& [thread, counts] : referencesByThread)
      EXPECT_EQ(std::count(counts.begin(), counts.end(), counts.front()), static_cast<long>(counts.size()))
          << "local references pile up on a listener thread";
  }

  std::vector<std::string> takeCalls() {
    const std::lock_guard<std::mutex> lock(mutex);
    std::vector<std::string> taken;
    // Swapping hands over the calls so far and leaves the shared vector empty, so each check sees
    // only calls made since the previous one.
    taken.swap(calls);
    // Sorting removes the order in which the two windows call back; a plain name sorts before its
    // Global form because it is a prefix, so {"willSleepGlobal", "willSleep"} becomes
    // {"willSleep", "willSleepGlobal"}, the order the tests build.
    std::sort(taken.begin(), taken.end());
    return taken;
  }

  // Sends the message to both windows; their answers.
  std::vector<LRESULT> sendToListeners(UINT message, WPARAM wParam) {
    std::vector<LRESULT> results;
    // SendMessageA returns only after the window's procedure has handled the message, and the
    // tests read the calls right after it returns.
    for (HWND window : listenerWindows()) results.push_back(SendMessageA(window, message, wParam, 0));
    return results;
  }

  // Members are initialised in declaration order, so the library is loaded before set and remove
  // are looked up in it, and host exists before env is taken from it.
  const SessionLibrary library{windowsPathOf(KX_SESSION_DLL)};
  jnihost::Host host;
  JNIEnv* env = host.env();
  jobject listener = nullptr;
  const jnihost::NativeMethod<ListenerExport> set =
      library.method<ListenerExport>("NativeEventUtil", "setNativeEventListener", 8);
  const jnihost::NativeMethod<ListenerExport> remove =
      library.method<ListenerExport>("NativeEventUtil", "removeNativeEventListener", 8);
  std::mutex mutex;
  std::vector<std::string> faults;
  std::vector<std::string> calls;
  // Keyed by thread because reference counts are only comparable within one thread.
  std::map<std::thread::id, std::vector<size_t>> referencesByThread;
  // Name of the callback that throws; while empty, none does.
  std::string throwing;
};

} // namespace

// In the 32-bit build the window class is only registered when its size is the build's own.
TEST_F(EventListener, MessagesReachTheListenerUnderThePlainAndTheGlobalName) {
  set(env, listener);
  ASSERT_EQ(listenerWindows().size(), 2u);
  struct Case {
    UINT message;
    WPARAM wParam;
    const char* callback; // nullptr: none
    LRESULT result;
  };
  // Both windows must answer WM_QUERYENDSESSION with 1 so the session may end; WM_ENDSESSION with
  // wParam 0, an end that does not happen, and the codes without a callback call nothing.
  const Case cases[] = {
      {WM_QUERYENDSESSION, 0, "powerOrLogoff", 1},
      {WM_ENDSESSION, 1, "powerOrLogoff", 0},
      {WM_ENDSESSION, 0, nullptr, 0},
      {WM_POWERBROADCAST, PBT_APMSUSPEND, "willSleep", 0},
      {WM_POWERBROADCAST, PBT_APMRESUMESUSPEND, "didWake", 0},
      {WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC, "didWake", 0},
      {WM_POWERBROADCAST, PBT_APMPOWERSTATUSCHANGE, nullptr, 0},
      {kSessionChange, 1, "sessionActivated", 0},   // console connect
      {kSessionChange, 5, "sessionActivated", 0},   // log-on
      {kSessionChange, 7, "sessionActivated", 0},   // lock
      {kSessionChange, 2, "sessionDeactivated", 0}, // console disconnect
      {kSessionChange, 6, "sessionDeactivated", 0}, // log-off
      {kSessionChange, 8, "sessionDeactivated", 0}, // unlock
      {kSessionChange, 3, nullptr, 0},              // remote connect
  };
  // A second round shows that handling a message once does not stop it from being handled again.
  for (int round = 0; round < 2; ++round) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "message " << c.message << " code " << c.wParam);
      // Both windows must give the same answer, for example {1, 1} for WM_QUERYENDSESSION.
      EXPECT_EQ(sendToListeners(c.message, c.wParam), std::vector<LRESULT>(2, c.result));
      const std::vector<std::string> expected =
          c.callback ? std::vector<std::string>{c.callback, std::string(c.callback) + "Global"}
                     : std::vector<std::string>{};
      EXPECT_EQ(takeCalls(), expected);
    }
  }
}

TEST_F(EventListener, RemovingStopsBothWindowsAndASecondSetWorks) {
  set(env, listener);
  set(env, listener); // only warns
  // Kept so that, after removal, messages can still be sent to the handles the listener had.
  const std::vector<HWND> first = listenerWindows();
  ASSERT_EQ(first.size(), 2u);
  remove(env, listener);
  EXPECT_TRUE(listenerWindows().empty());
  // The old handles must no longer be windows, and a message sent to them must not reach the
  // released listener.
  for (HWND window : first) {
    EXPECT_FALSE(IsWindow(window));
    SendMessageA(window, WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
  }
  EXPECT_TRUE(takeCalls().empty()) << "a callback reached the released listener";
  EXPECT_EQ(host.globalReferenceCount(), 0u);
  // Every thread the host saw apart from main must have been a daemon and detached again.
  for (const jnihost::ThreadRecord& thread : host.threadHistory()) {
    if (thread.name == "main") continue;
    SCOPED_TRACE(thread.name);
    EXPECT_TRUE(thread.daemon) << "a JVM shutting down would wait for it";
    EXPECT_TRUE(thread.detached);
  }

  set(env, listener);
  // A set after a remove must create two new windows that deliver again.
  ASSERT_EQ(listenerWindows().size(), 2u);
  sendToListeners(WM_POWERBROADCAST, PBT_APMSUSPEND);
  EXPECT_EQ(takeCalls(), (std::vector<std::string>{"willSleep", "willSleepGlobal"}));
}

TEST_F(EventListener, AThrowingCallbackLeavesTheListenerWorking) {
  throwing = "willSleep";
  set(env, listener);
  for (int round = 0; round < 3; ++round) {
    sendToListeners(WM_POWERBROADCAST, PBT_APMSUSPEND);
    sendToListeners(WM_POWERBROADCAST, PBT_APMRESUMESUSPEND);
  }
  // Only plain willSleep throws; three rounds of suspend and resume still give 3 × 2 × 2 = 12
  // calls, so a thrown exception stops no later event, and TearDown checks none stays pending.
  EXPECT_EQ(takeCalls().size(), 12u);
}

TEST_F(EventListener, AListenerWithoutGlobalMethodsStillGetsThePlainOnes) {
  const char* const kPartial = "com/nvk/utils/PartialListener";
  host.defineClass(kPartial);
  // This class has only willSleep, with no Global variants and no session methods.
  host.addMethod(kPartial, "willSleep", "()V", [this](JNIEnv*, jobject, const jvalue*) {
    const std::lock_guard<std::mutex> lock(mutex);
    calls.push_back("willSleep");
    return jnihost::noValue();
  });
  listener = host.newObject(kPartial);
  set(env, listener);
  sendToListeners(WM_POWERBROADCAST, PBT_APMSUSPEND);
  // Code 7 maps to sessionActivated, which this class lacks; the check passes only if that causes
  // no call and no fault.
  sendToListeners(kSessionChange, 7);
  EXPECT_EQ(takeCalls(), std::vector<std::string>{"willSleep"});
}

// The console handler cannot be reached through a real shutdown here; it is called as the system's
// console thread would call it, on a thread of its own.
TEST(EventListenerConsole, AShutdownReachesTheListenerOnceUntilItIsRemoved) {
  // Uses its own host, calls and mutex instead of the fixture, and calls setEventListener and
  // removeEventListener directly.
  jnihost::Host host;
  std::vector<std::string> calls;
  std::mutex mutex;
  host.defineClass(kListenerClass);
  for (const char* name : {"powerOrLogoff", "powerOrLogoffGlobal"})
    host.addMethod(kListenerClass, name, "()V", [&, name = std::string(name)](JNIEnv*, jobject, const jvalue*) {
      const std::lock_guard<std::mutex> lock(mutex);
      calls.push_back(name);
      return jnihost::noValue();
    });
  const jobject listener = host.newObject(kListenerClass);
  jnihost::callNative(setEventListener, host.env(), listener);
  const auto shutdown = [](unsigned long event) {
    int answer = -1;
    // The thread writes answer through the reference capture, and join ends before answer is read,
    // so the read sees the handler's result.
    std::thread([&] { answer = eventListenerConsoleHandler(event); }).join();
    return answer;
  };
  // FALSE is expected even for a shutdown, so the next console handler in the chain still runs.
  EXPECT_EQ(shutdown(CTRL_SHUTDOWN_EVENT), FALSE);
  EXPECT_EQ(shutdown(CTRL_C_EVENT), FALSE);
  // Not sorted here: for a shutdown the Global method is called before the plain one.
  EXPECT_EQ(calls, (std::vector<std::string>{"powerOrLogoffGlobal", "powerOrLogoff"}));
  jnihost::callNative(removeEventListener, host.env());
  EXPECT_EQ(shutdown(CTRL_SHUTDOWN_EVENT), FALSE);
  EXPECT_EQ(calls.size(), 2u);
  // All three handler threads have ended, and only one thread is still attached to the host.
  EXPECT_EQ(host.attachedThreadCount(), 1u);
}
