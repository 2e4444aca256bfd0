// The Java cursor description class the cursor exports fill, as the tests define it on a JNI host.
#pragma once

#include "jni_host.h"

constexpr const char* kCursorClass = "com/x/CursorDescription";

inline void defineCursorDescription(jnihost::Host& host) {
  host.defineClass(kCursorClass);
  host.addField(kCursorClass, "signature", "I");
  for (const char* field : {"width", "height", "hotSpotX", "hotSpotY"}) host.addField(kCursorClass, field, "D");
  host.addField(kCursorClass, "dataLength", "J");
  host.addField(kCursorClass, "pixelFormat", "B");
  host.addField(kCursorClass, "data", "[B");
}
