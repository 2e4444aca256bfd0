#include "desktop/desktop_handles_win32.h"

namespace {

// The desktop handle this library opened for the calling thread when it last moved it.
thread_local HDESK openedForThread = nullptr;

} // namespace

std::string userObjectName(HANDLE object) {
  char name[256] = {};
  if (!object || !GetUserObjectInformationA(object, UOI_NAME, name, sizeof(name) - 1, nullptr)) return "";
  return name;
}

HDESK threadDesktop() { return GetThreadDesktop(GetCurrentThreadId()); }

bool moveThreadTo(OwnedDesktop desktop) {
  if (!desktop || !SetThreadDesktop(desktop.get())) return false;
  if (openedForThread) CloseDesktop(openedForThread);
  openedForThread = desktop.release();
  return true;
}
