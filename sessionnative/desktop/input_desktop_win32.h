// Following the input desktop: a thread can inject input into, or show windows on, a desktop only
// while it is the thread's own desktop.
#pragma once

enum class DesktopSwitch {
  AlreadyThere, // the thread's desktop is the input desktop (names compared without case)
  Moved,        // the thread was moved to the input desktop
  Failed,       // the input desktop could not be opened, or the thread could not move (it owns
                // windows or hooks): the thread stays where it was
};

// Moves the calling thread to the input desktop when it is elsewhere.
DesktopSwitch switchToInputDesktop();
