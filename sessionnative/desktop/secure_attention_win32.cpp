/*
 * Posts Ctrl+Alt+Del as a WM_HOTKEY broadcast from a new thread, which enters the named desktop
 * first and then returns to its previous desktop. startSecureAttention gives the thread a heap
 * copy of the name, and the thread takes it over and frees it. When the thread does not start, the
 * copy is freed there instead.
 */
#include "desktop/secure_attention_win32.h"

#include <memory>
#include <new>
#include <string>

#include "desktop/desktop_handles_win32.h"
#include "frame/debug_log.h"
#include "frame/last_error_log.h"
#include "frame/library_thread_win32.h"

namespace {

constexpr DWORD kWinlogonAccess = 0x400001CF;
// MOD_CONTROL | MOD_ALT in the low word, VK_DELETE in the high word.
constexpr LPARAM kCtrlAltDelete = 0x2E0003;

DWORD postCtrlAltDelete(void* argument) {
  // The unique_ptr takes over the copy made by startSecureAttention, so the name is freed on every
  // return.
  const std::unique_ptr<std::string> desktopName(static_cast<std::string*>(argument));
  char user[250] = {};
  DWORD userSize = sizeof(user);
  if (!GetUserNameA(user, &userSize)) user[0] = '\0';
  debugLog("[CorvaneService] Current username is %s\n", user);
  debugLog("[NativeUtils] Created cad thread!\n");

  const HDESK previous = threadDesktop();
  OwnedDesktop winlogon(OpenDesktopA(desktopName->c_str(), 0, FALSE, kWinlogonAccess));
  if (!winlogon) {
    debugLog("[NativeUtils] Unable to open winlogon desktop\n");
    logLastError("OpenDesktop");
    return 0;
  }
  // Any failure returns before the post, so nothing is sent from the wrong desktop.
  if (!SetThreadDesktop(winlogon.get())) {
    debugLog("[NativeUtils] switchToDesktop failed:%u", static_cast<unsigned>(GetLastError()));
    return 0;
  }
  PostMessageA(HWND_BROADCAST, WM_HOTKEY, 0, kCtrlAltDelete);
  // The thread's previous desktop handle belongs to the system: it is left open.
  if (!SetThreadDesktop(previous))
    debugLog("[NativeUtils] switchToDesktop failed:%u", static_cast<unsigned>(GetLastError()));
  return 0;
}

} // namespace

HANDLE startSecureAttention(const char* winlogonDesktop) {
  // A failed allocation returns null here instead of throwing.
  auto* name = new (std::nothrow) std::string(winlogonDesktop);
  if (!name) return nullptr;
  HANDLE thread = startLibraryThread(postCtrlAltDelete, name);
  if (!thread) delete name;
  return thread;
}
