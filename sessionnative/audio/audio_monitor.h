// Loopback capture of what the default audio output plays, delivered to a Java listener's
// SetFormat(III)V once and SetData([BI)V per packet, on a capture thread of the library's own.
#pragma once

#include <jni.h>

// 0 capture started; 99 a capture is running already, or no Java VM; 100 COM could not be
// initialised; 101 no default output endpoint; 102 and 103 the start and stop events failed.
int initialiseAudioCapture(JNIEnv* env, jobject listener);
// Stops the capture thread and waits for it before the listener is released; harmless when
// nothing runs. A later initialiseAudioCapture starts afresh.
int terminateAudioCapture();
