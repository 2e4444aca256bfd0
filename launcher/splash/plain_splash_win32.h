// The plain splash of systems older than Windows XP: a borderless 300 x 30 progress bar.
#pragma once

void showPlainSplash();
void hidePlainSplash();
void setPlainSplashProgress(int value);
