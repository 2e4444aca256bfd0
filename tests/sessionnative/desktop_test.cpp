// Desktops under Wine, with desktops the test creates: following the input desktop (Wine's input
// desktop is always "Default": SwitchDesktop changes nothing), stepping to the next desktop, and the
// secure attention hot key, which reaches the windows of the Winlogon desktop and nobody else.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "desktop/desktop_handles_win32.h"
#include "desktop/desktop_tour_win32.h"
#include "desktop/secure_attention_win32.h"
#include "session_exports.h"
#include "wine_process.h"

namespace {

std::string uniqueName(const char* stem) { return stem + std::to_string(GetCurrentProcessId()); }

OwnedDesktop createDesktop(const std::string& name) {
  return OwnedDesktop(CreateDesktopA(name.c_str(), nullptr, nullptr, 0, GENERIC_ALL, nullptr));
}

std::string inputDesktopName() {
  OwnedDesktop input(OpenInputDesktop(0, FALSE, DESKTOP_READOBJECTS));
  return userObjectName(input.get());
}

// Runs work on a fresh thread (whose desktop changes do not touch the test's own thread) and waits.
template <typename Work> void onFreshThread(Work work) { std::thread(work).join(); }

// A window with its message loop on a thread of its own, on a given desktop (or the test's), that
// records the hot keys posted to it.
class HotKeyWindow {
public:
  explicit HotKeyWindow(HDESK desktop) {
    thread_ = std::thread([this, desktop] { run(desktop); });
    while (!ready_) Sleep(1);
  }
  ~HotKeyWindow() {
    PostMessageA(window_, WM_CLOSE, 0, 0);
    thread_.join();
  }
  bool created() const { return window_ != nullptr; }
  std::vector<std::pair<WPARAM, LPARAM>> hotKeys() {
    // A message sent after the posted ones is handled after them.
    SendMessageA(window_, WM_NULL, 0, 0);
    std::vector<std::pair<WPARAM, LPARAM>> copy;
    {
      const std::lock_guard<std::mutex> hold(lock_);
      copy = hotKeys_;
    }
    return copy;
  }

private:
  static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
    auto* self = reinterpret_cast<HotKeyWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (message == WM_HOTKEY && self) {
      const std::lock_guard<std::mutex> hold(self->lock_);
      self->hotKeys_.push_back({w, l});
    }
    if (message == WM_DESTROY) PostQuitMessage(0);
    return DefWindowProcA(window, message, w, l);
  }

  void run(HDESK desktop) {
    if (desktop && !SetThreadDesktop(desktop)) {
      ready_ = true;
      return;
    }
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = procedure;
    windowClass.lpszClassName = "KxHotKeyWindow";
    RegisterClassA(&windowClass);
    // Wine starts a process for a desktop's first window, which a loaded machine may delay.
    HWND window = nullptr;
    for (int attempt = 0; attempt < 20 && !window; ++attempt) {
      window = CreateWindowA("KxHotKeyWindow", "hot keys", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
      if (!window) Sleep(250);
    }
    if (window) SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    window_ = window;
    ready_ = true;
    if (!window) return;
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) DispatchMessageA(&message);
  }

  std::thread thread_;
  std::atomic<bool> ready_{false};
  HWND window_ = nullptr;
  std::mutex lock_;
  std::vector<std::pair<WPARAM, LPARAM>> hotKeys_;
};

BOOL CALLBACK addDesktopName(LPSTR name, LPARAM names) {
  reinterpret_cast<std::vector<std::string>*>(names)->push_back(name);
  return TRUE;
}

void runSecureAttention(const std::string& winlogon) {
  HANDLE thread = startSecureAttention(winlogon.c_str());
  ASSERT_NE(thread, nullptr);
  EXPECT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
  CloseHandle(thread);
}

} // namespace

class DesktopExports : public ::testing::Test {
protected:
  const SessionLibrary library{windowsPathOf(KX_SESSION_DLL)};
  const jnihost::NativeMethod<SessionLibrary::NoArguments<jint>> switchToInput =
      library.nativeUtils<jint>("switchToInputDesktop");
};

TEST_F(DesktopExports, ThreadOnAnotherDesktopMovesToTheInputDesktopOnce) {
  ASSERT_NE(switchToInput, nullptr);
  const OwnedDesktop desktop = createDesktop(uniqueName("KxElsewhere"));
  ASSERT_TRUE(desktop);
  onFreshThread([&] {
    ASSERT_TRUE(SetThreadDesktop(desktop.get()));
    EXPECT_EQ(switchToInput(nullptr, nullptr), 1);
    EXPECT_EQ(userObjectName(threadDesktop()), inputDesktopName());
    EXPECT_EQ(switchToInput(nullptr, nullptr), 0) << "already on the input desktop";
  });
  onFreshThread([&] { EXPECT_EQ(switchToInput(nullptr, nullptr), 0) << "a new thread starts there"; });
}

// A thread that owns a window cannot change its desktop: that is no switch.
TEST_F(DesktopExports, ThreadThatCannotMoveReportsNoSwitch) {
  ASSERT_NE(switchToInput, nullptr);
  const std::string name = uniqueName("KxWithWindow");
  const OwnedDesktop desktop = createDesktop(name);
  ASSERT_TRUE(desktop);
  onFreshThread([&] {
    ASSERT_TRUE(SetThreadDesktop(desktop.get()));
    HWND window = CreateWindowA("STATIC", "owned", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(switchToInput(nullptr, nullptr), 0);
    EXPECT_EQ(userObjectName(threadDesktop()), name);
    DestroyWindow(window);
  });
}

TEST(DesktopTour, NextDesktopFollowsTheThreadsOwnInEnumerationOrder) {
  const std::string name = uniqueName("KxNext");
  const OwnedDesktop desktop = createDesktop(name);
  ASSERT_TRUE(desktop);
  std::vector<std::string> names;
  EnumDesktopsA(GetProcessWindowStation(), addDesktopName, reinterpret_cast<LPARAM>(&names));
  ASSERT_GE(names.size(), 2u);
  // From the two desktops known to be usable (others may be on their way out).
  for (size_t i = 0; i < names.size(); ++i) {
    if (names[i] != name && names[i] != "Default") continue;
    const std::string expected = names[(i + 1) % names.size()];
    onFreshThread([&] {
      OwnedDesktop start(OpenDesktopA(names[i].c_str(), 0, FALSE, GENERIC_ALL));
      ASSERT_TRUE(start && SetThreadDesktop(start.get())) << names[i];
      switchToNextDesktop();
      EXPECT_EQ(userObjectName(threadDesktop()), expected) << "from " << names[i];
      SetThreadDesktop(desktop.get());
    });
  }
}

TEST(DesktopTour, TriedOutDesktopIsCreatedAndKeepsTheCallingThread) {
  const std::string name = uniqueName("KxTryOut");
  onFreshThread([&] {
    tryOutDesktop(name.c_str(), "cmd.exe /c exit", 0);
    EXPECT_EQ(userObjectName(threadDesktop()), name);
  });
  OwnedDesktop made(OpenDesktopA(name.c_str(), 0, FALSE, GENERIC_READ));
  EXPECT_TRUE(made) << "the desktop stays";
}

TEST(SecureAttention, HotKeyReachesTheWinlogonDesktopOnly) {
  const std::string winlogon = uniqueName("KxWinlogon");
  const OwnedDesktop desktop = createDesktop(winlogon);
  ASSERT_TRUE(desktop);
  HotKeyWindow onWinlogon(desktop.get());
  HotKeyWindow onOwnDesktop(nullptr);
  ASSERT_TRUE(onWinlogon.created() && onOwnDesktop.created());

  runSecureAttention(winlogon);

  const auto received = onWinlogon.hotKeys();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].first, 0u);
  EXPECT_EQ(received[0].second, 0x2E0003) << "Ctrl+Alt with VK_DELETE";
  EXPECT_TRUE(onOwnDesktop.hotKeys().empty());
}

TEST(SecureAttention, NoWinlogonDesktopMeansNoHotKeyAnywhere) {
  HotKeyWindow onOwnDesktop(nullptr);
  ASSERT_TRUE(onOwnDesktop.created());
  runSecureAttention(uniqueName("KxMissingWinlogon"));
  EXPECT_TRUE(onOwnDesktop.hotKeys().empty()) << "the user's own applications got Ctrl+Alt+Del";
}
