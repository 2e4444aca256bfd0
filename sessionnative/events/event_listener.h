// Power, end-session and session-change notifications for the Java object that registers: two
// invisible windows on threads of their own (one for changes of this session, one for all
// sessions, whose callbacks carry "Global" in their names) and a console handler for shutdown.
#pragma once

#include <jni.h>

// Registers the object and starts the two window threads; a second call while registered only warns.
void setEventListener(JNIEnv* env, jobject listener);
// Stops both windows and their threads and releases the listener: no callback reaches it afterwards,
// and a later setEventListener starts afresh.
void removeEventListener(JNIEnv* env);

// The console control handler: a shutdown calls powerOrLogoffGlobal, then powerOrLogoff. Always
// answers false, so the next handler runs too.
int eventListenerConsoleHandler(unsigned long controlEvent);
