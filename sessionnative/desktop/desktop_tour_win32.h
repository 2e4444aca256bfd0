// Stepping through desktops and window stations, trying out a desktop of our own, and printing the
// session's desktop situation for diagnosis.
#pragma once

#include <windows.h>

// Moves the calling thread, and the input, to the desktop that follows the thread's own in the
// enumeration of the process's window station (after the last comes the first again).
void switchToNextDesktop();

// Attaches the process to "winsta0" when it is elsewhere, then switchToNextDesktop.
void switchToNextWindowStation();

// Opens (or creates) the named desktop, moves the calling thread and the input to it, starts
// commandLine on it, waits pauseMs and gives the input back to the thread's previous desktop. The
// desktop and the program stay.
void tryOutDesktop(const char* name, const char* commandLine, DWORD pauseMs);

// Session ids, the thread's and the input desktop, and the window stations, on standard output.
void printWindowsSessionInfo();
