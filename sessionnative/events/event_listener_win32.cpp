#include <windows.h>

#include <cstdio>
#include <string>

#include "events/event_listener.h"
#include "events/listener_call.h"
#include "jni_support.h"

namespace {

constexpr const char* kWindowClass = "SHDummyWindowClass";
constexpr const char* kWindowTitle = "CorvaneDummyWindow";
constexpr UINT kSessionChange = 0x2B1; // WM_WTSSESSION_CHANGE
constexpr DWORD kNotifyForThisSession = 0;
constexpr DWORD kNotifyForAllSessions = 1;
constexpr DWORD kThreadStartTimeoutMs = 10000;
constexpr DWORD kThreadStopTimeoutMs = 10000;

enum Scope { OwnSession = 0, AllSessions = 1 };

// What one registration made. The lock is held while a callback runs and while the listener is
// released, so that no callback can reach a released listener.
struct ListenerState {
  ListenerState() { InitializeCriticalSection(&lock); }
  CRITICAL_SECTION lock;
  bool registered = false;
  kxjni::GlobalRef listener;
  HWND windows[2] = {};
  HANDLE threads[2] = {};
  DWORD threadIds[2] = {};
};

ListenerState& state() {
  static ListenerState* listenerState = new ListenerState(); // lives as long as the threads may
  return *listenerState;
}

class Locked {
public:
  Locked() { EnterCriticalSection(&state().lock); }
  ~Locked() { LeaveCriticalSection(&state().lock); }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;
};

// Calls the method (with "Global" appended for the all-sessions scope) while the listener is held.
void deliver(Scope scope, const char* name) {
  const Locked locked;
  ListenerState& s = state();
  if (!s.registered || !s.listener) return;
  void* env = nullptr;
  if (s.listener.vm()->GetEnv(&env, JNI_VERSION_1_2) != JNI_OK) return;
  const std::string method = scope == OwnSession ? std::string(name) : std::string(name) + "Global";
  callListenerMethod(static_cast<JNIEnv*>(env), s.listener.get(), method.c_str());
}

using SessionNotification = BOOL(WINAPI*)(HWND, DWORD);

void registerSessionNotification(HWND window, DWORD scope) {
  HMODULE wtsapi = LoadLibraryA("Wtsapi32.dll");
  if (!wtsapi) return;
  const auto registerWindow = reinterpret_cast<SessionNotification>(
      reinterpret_cast<void*>(GetProcAddress(wtsapi, "WTSRegisterSessionNotification")));
  if (registerWindow) registerWindow(window, scope);
  FreeLibrary(wtsapi);
}

void unregisterSessionNotification(HWND window) {
  HMODULE wtsapi = LoadLibraryA("Wtsapi32.dll");
  if (!wtsapi) return;
  using Unregister = BOOL(WINAPI*)(HWND);
  const auto unregisterWindow =
      reinterpret_cast<Unregister>(reinterpret_cast<void*>(GetProcAddress(wtsapi, "WTSUnRegisterSessionNotification")));
  if (unregisterWindow) unregisterWindow(window);
  FreeLibrary(wtsapi);
}

LRESULT CALLBACK listenerWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const Scope scope = window == state().windows[OwnSession] ? OwnSession : AllSessions;
  switch (message) {
  case WM_QUERYENDSESSION:
    deliver(scope, "powerOrLogoff");
    return 1;
  case WM_ENDSESSION:
    if (wParam == 1) deliver(scope, "powerOrLogoff");
    return 0;
  case WM_POWERBROADCAST:
    if (wParam == PBT_APMSUSPEND) deliver(scope, "willSleep");
    if (wParam == PBT_APMRESUMESUSPEND || wParam == PBT_APMRESUMEAUTOMATIC) deliver(scope, "didWake");
    return 0;
  case kSessionChange:
    if (wParam == 1 || wParam == 5 || wParam == 7) deliver(scope, "sessionActivated");
    if (wParam == 2 || wParam == 6 || wParam == 8) deliver(scope, "sessionDeactivated");
    return 0;
  case WM_CLOSE:
    DestroyWindow(window);
    return 0;
  case WM_DESTROY:
    unregisterSessionNotification(window);
    PostQuitMessage(0);
    return 0;
  default:
    return DefWindowProcA(window, message, wParam, lParam);
  }
}

BOOL WINAPI consoleHandler(DWORD controlEvent) { return eventListenerConsoleHandler(controlEvent); }

struct ThreadStart {
  Scope scope;
  JavaVM* vm;
  HANDLE ready;
};

DWORD WINAPI listenerThread(void* parameter) {
  const ThreadStart start = *static_cast<ThreadStart*>(parameter);
  std::printf("[EventUtils] initListener called (%d)...\n", start.scope == OwnSession ? 1 : 0);
  std::fflush(stdout);
  // Attached for the thread's whole life, as a daemon: a JVM shutting down need not wait for it.
  const kxjni::AttachedThread attached(start.vm, kxjni::AttachedThread::DetachAtEnd, kxjni::AttachedThread::Daemon,
                                       start.scope == OwnSession ? "EventUtils" : "EventUtilsGlobal");
  SetProcessShutdownParameters(0x3FF, SHUTDOWN_NORETRY);
  MSG msg;
  PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE); // the thread's queue, for a quit posted to it
  HWND window = CreateWindowExA(0, kWindowClass, kWindowTitle, 0, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                CW_USEDEFAULT, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  {
    const Locked locked;
    state().windows[start.scope] = window;
  }
  SetEvent(start.ready);
  if (!window) {
    std::printf("[EventUtils] Unable to create dummy window. Aborting...\n");
    std::fflush(stdout);
  } else {
    registerSessionNotification(window, start.scope == OwnSession ? kNotifyForThisSession : kNotifyForAllSessions);
    std::printf("[EventUtils] Started listener...\n");
    std::fflush(stdout);
  }
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return 0;
}

// Ends a window thread: its window is closed, or, without one, its loop told to quit.
void stopListenerThread(Scope scope) {
  ListenerState& s = state();
  if (!s.threads[scope]) return;
  if (s.windows[scope])
    PostMessageA(s.windows[scope], WM_CLOSE, 0, 0);
  else
    PostThreadMessageA(s.threadIds[scope], WM_QUIT, 0, 0);
  // A callback that removes the listener runs on one of these threads: it cannot wait for itself.
  if (s.threadIds[scope] != GetCurrentThreadId() &&
      WaitForSingleObject(s.threads[scope], kThreadStopTimeoutMs) != WAIT_OBJECT_0) {
    std::printf("[EventUtils] Listener thread did not stop\n");
    std::fflush(stdout);
  }
  CloseHandle(s.threads[scope]);
  s.threads[scope] = nullptr;
  s.threadIds[scope] = 0;
  s.windows[scope] = nullptr;
}

bool startListenerThread(Scope scope, JavaVM* vm) {
  ListenerState& s = state();
  ThreadStart start{scope, vm, CreateEventA(nullptr, TRUE, FALSE, nullptr)};
  if (!start.ready) return false;
  s.threads[scope] = CreateThread(nullptr, 0, listenerThread, &start, 0, &s.threadIds[scope]);
  // Waiting keeps the start record alive for the thread and makes the window ready for messages.
  if (s.threads[scope]) WaitForSingleObject(start.ready, kThreadStartTimeoutMs);
  CloseHandle(start.ready);
  return s.threads[scope] != nullptr;
}

} // namespace

void setEventListener(JNIEnv* env, jobject listener) {
  ListenerState& s = state();
  if (s.registered) {
    std::printf("[EventUtils] WARNING: trying to set the native event listener for a second time.\n");
    std::fflush(stdout);
    return;
  }
  std::printf("[EventUtils] Initialising native event listener\n");
  {
    const Locked locked;
    if (!s.listener.reset(env, listener)) {
      std::printf("[EventUtils] Unable to keep the listener\n");
      std::fflush(stdout);
      return;
    }
    s.registered = true;
  }
  std::printf("[EventUtils] Starting invisible message processor threads\n");
  std::fflush(stdout);
  WNDCLASSEXA windowClass{};
  windowClass.cbSize = sizeof(windowClass);
  windowClass.lpfnWndProc = listenerWindowProc;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.lpszClassName = kWindowClass;
  if (!RegisterClassExA(&windowClass)) {
    std::printf("[EventUtils] Unable to registry dummy window class. Aborting...\n");
    std::fflush(stdout);
  }
  // Once per registration, not once per window thread: a shutdown reaches the listener once.
  SetConsoleCtrlHandler(consoleHandler, TRUE);
  startListenerThread(OwnSession, s.listener.vm());
  startListenerThread(AllSessions, s.listener.vm());
}

void removeEventListener(JNIEnv*) {
  ListenerState& s = state();
  if (!s.registered) return;
  {
    // Waits for a callback in progress; later ones find no listener.
    const Locked locked;
    s.registered = false;
    s.listener.reset();
  }
  stopListenerThread(OwnSession);
  stopListenerThread(AllSessions);
  UnregisterClassA(kWindowClass, GetModuleHandleA(nullptr));
  SetConsoleCtrlHandler(consoleHandler, FALSE);
}

int eventListenerConsoleHandler(unsigned long controlEvent) {
  if (controlEvent != CTRL_SHUTDOWN_EVENT) return FALSE;
  const Locked locked;
  ListenerState& s = state();
  if (!s.registered || !s.listener) return FALSE;
  // The system's console thread: attached for this call only.
  const kxjni::AttachedThread attached(s.listener.vm(), kxjni::AttachedThread::DetachAtEnd,
                                       kxjni::AttachedThread::Daemon);
  callListenerMethod(attached.env(), s.listener.get(), "powerOrLogoffGlobal");
  callListenerMethod(attached.env(), s.listener.get(), "powerOrLogoff");
  return FALSE;
}
