// The splash window shown while the launcher installs: a picture with a progress strip (Windows XP
// and later) or a plain progress bar, each on a thread of its own with its own message loop.
// The progress calls may come from any thread at any time, before the window exists and after it
// is gone; the other calls belong to the start-up thread.
#pragma once

// The variant test: Windows 5.1 (XP) or later draws the picture splash.
bool isImageSplashSystem();

// Starts GDI+ on picture-splash systems; once, at the beginning of start-up.
void initSplashGraphics();

// The frame width around the picture (the bundle's "splash_buffer"); takes effect with the next
// setSplashImage.
void setSplashBorderWidth(int border);

// Picture splash only: the first picture configured stays the splash picture; every call rebuilds
// the back buffer from it and the current border width.
void setSplashImage(const char* pngPath);

// Starts the splash thread of the system's variant and waits up to 5 s for its window; a second
// call while it runs only nudges it.
void showSplash();

// 0 to 100 percent, -1 working (moving stripes), -100 no strip. Reaches whichever variant the
// system shows, so the downloads' progress shows on the plain bar too.
void SetProgress(int value);

// The start-up sequence's progress call: the same as SetProgress.
void setSplashProgress(int value);

// Stops the splash thread (WM_QUIT, up to 9 s, then terminated); nothing when none runs.
void hideSplash();

// hideSplash, then shuts GDI+ down. The picture stays for the process: a later showSplash starts
// GDI+ again for it.
void endSplashGraphics();

// Seam for tests: choose the variant instead of the Windows version deciding it.
void splashUseImageVariant(bool imageSplash);
