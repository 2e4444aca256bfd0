// The packet loop of the audio capture thread, apart from the endpoint that feeds it, so that any
// capture client can drive it.
#pragma once

#include <windows.h>

#include <audioclient.h>

#include <atomic>

#include <jni.h>

#include "jni_support.h"

// Where delivered packets go: the listener's SetData([BI)V, with one byte array reused while it is
// large enough. stopRequested is checked before every delivery, so nothing is delivered once a
// stop was asked for, even in the middle of a run of packets.
struct PacketDelivery {
  JNIEnv* env;
  jobject listener;
  jmethodID setData;
  UINT32 blockAlign;
  const std::atomic<bool>* stopRequested;
  kxjni::LocalRef<jbyteArray> array{env, nullptr};
  jsize arrayLength = 0;
};

enum class LoopEnd { Stopped, Failed };

// Drains the packets the client has whenever the timer fires, until the stop event is signalled
// (Stopped) or a call fails (Failed). Packets with any flag set, silence included, are released
// undelivered; a data discontinuity on the very first packet is taken as spurious.
LoopEnd capturePackets(IAudioCaptureClient* capture, HANDLE stopEvent, HANDLE timer, PacketDelivery& delivery);
