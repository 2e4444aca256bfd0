// The picture splash: a borderless window with the picture, its frame and the progress strip,
// painted with GDI+ from a back buffer.
#pragma once

#include <windows.h>

void setImageSplashBorderWidth(int border);
void setImageSplashPicture(const char* pngPath);
void showImageSplash();
void hideImageSplash();
void setImageSplashProgress(int value);

// Drops the GDI+ objects before GDI+ shuts down, keeping the picture's pixels: a later
// showImageSplash starts GDI+ again and shows the same picture.
void releaseImageSplashPictures();

LRESULT CALLBACK imageSplashWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
