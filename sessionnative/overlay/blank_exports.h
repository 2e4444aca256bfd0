// The two plain exports CorvaneHost calls by name (stdcall, as their 32-bit names say).
#pragma once

#include <jni.h>

extern "C" {
// Starts blanking with the picture at path (null: "background.bmp" beside the program); returns at once.
JNIEXPORT void JNICALL enableBlankScreen(const char* path);
// One tick of the checker; harmless from any thread, as often as wanted.
JNIEXPORT void JNICALL initBlankChecker();
}
