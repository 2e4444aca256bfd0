// Builds without a window system have no splash; the start-up sequence still calls through here.
#include "splash/splash_screen.h"

#include "log/launcher_log.h"

bool isImageSplashSystem() { return false; }
void initSplashGraphics() {}
void setSplashBorderWidth(int) {}
void setSplashImage(const char*) {}
void showSplash() {}
void SetProgress(int) {}
void setSplashProgress(int) {}
void hideSplash() {}
void endSplashGraphics() { logMessage("[HttpDownloader] Cleaning up...\n"); }
void splashUseImageVariant(bool) {}
