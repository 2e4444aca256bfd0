// The blank-screen overlays of this process and the checker that follows the input desktop with
// them. Portable: the overlay threads, the input desktop and the magnifier are reached through a
// table of functions, which the Windows build fills and tests replace.
//
// One lock serialises everything that decides about overlays: enabling, disabling, an overlay thread
// creating its window, and the tick's handling of a changed input desktop. It exists from the start,
// so an overlay enabled before the first tick is shown all the same. Pictures are never shared
// between overlays: each loads its own from the path it was given.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// One overlay: what its thread shows and the requests it answers.
struct Overlay {
  bool hasPath = false;
  std::string path;              // the picture to show (a copy of the caller's text)
  std::atomic<bool> stop{false}; // set to end the overlay; its thread then takes the window down
  bool windowUp = false;         // the window exists (under the controller's lock)
  unsigned long threadId = 0;    // set by the platform when the thread starts
};

struct BlankPlatform {
  void* context = nullptr;
  // The input desktop's name; false when the input desktop cannot be opened.
  bool (*inputDesktopName)(void* context, std::string& name) = nullptr;
  // Starts the overlay's thread; false when it could not start.
  bool (*startOverlay)(void* context, const std::shared_ptr<Overlay>& overlay) = nullptr;
  // Wakes an overlay thread whose stop flag was just set.
  void (*wakeOverlay)(void* context, Overlay& overlay) = nullptr;
  // The magnifier's windows belong to the previous input desktop: it must set up again.
  void (*resetMagnifier)(void* context) = nullptr;
  // Starts the thread that watches for overlays of any process on the input desktop.
  void (*startDetection)(void* context) = nullptr;
  // A line for the debug log.
  void (*log)(void* context, const std::string& line) = nullptr;
};

struct BlankController {
  explicit BlankController(const BlankPlatform& p) : platform(p) {}

  const BlankPlatform platform;
  std::mutex lock;
  std::shared_ptr<Overlay> current;              // the overlay enable made, or the one that replaced it
  std::vector<std::shared_ptr<Overlay>> running; // every overlay whose thread has not ended
  std::string lastInputDesktop;
  std::atomic<bool> overlayPresent{false}; // an overlay of any process is on the input desktop
  std::once_flag detectionStarted;
  // What the tick logged last, so that it logs changes rather than every tick.
  int loggedState = -1;
};

// Starts an overlay showing path (null: the default picture) unless one is running already.
void enableBlanking(BlankController& controller, const char* path);

// Ends every overlay of this process, on whichever desktop each is.
void disableBlanking(BlankController& controller);

// One tick of the checker: follows a change of the input desktop while an overlay is up.
void tickBlankChecker(BlankController& controller);

// Whether an overlay is present: one of ours with its window up, or one of any process seen by
// the detection thread.
bool overlayPresent(BlankController& controller);

// For overlay threads: creates the window under the controller's lock unless the overlay was stopped
// meanwhile (create returns whether a window was made); and the thread's last word.
bool createOverlayWindow(BlankController& controller, Overlay& overlay, bool (*create)(void*, Overlay&), void* context);
void overlayEnded(BlankController& controller, Overlay& overlay);

// The detection thread's finding.
void setOverlayPresent(BlankController& controller, bool present);
