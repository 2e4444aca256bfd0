/*
 * Moves the calling thread to the input desktop when its own desktop has a different name, and
 * reports which of the three outcomes happened.
 */
#include <windows.h>

#include <utility>

#include "desktop/desktop_handles_win32.h"
#include "desktop/desktop_name.h"
#include "desktop/input_desktop_win32.h"
#include "frame/last_error_log.h"

DesktopSwitch switchToInputDesktop() {
  const std::string threadName = userObjectName(threadDesktop());
  OwnedDesktop input(OpenInputDesktop(0, FALSE, MAXIMUM_ALLOWED));
  // This runs before the open check: a null input gives an empty name, which matches only a thread
  // name that could not be read.
  if (sameDesktopName(threadName, userObjectName(input.get()))) return DesktopSwitch::AlreadyThere;
  if (!input) {
    logLastError("OpenInputDesktop");
    return DesktopSwitch::Failed;
  }
  if (!moveThreadTo(std::move(input))) {
    logLastError("SetThreadDesktop");
    return DesktopSwitch::Failed;
  }
  return DesktopSwitch::Moved;
}
