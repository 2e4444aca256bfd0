/*
 * Drives a capture client's packet loop on the capture thread and hands each packet's bytes to the
 * Java listener through one reused byte array. capturePackets drains every waiting packet, then
 * sleeps on the stop event and the timer together: the timer wakes it for the next round, the stop
 * event ends it. deliver grows the array to twice the packet size when it is too small, so slowly
 * growing packets do not reallocate each time.
 */
#include "audio/audio_capture_win32.h"

#include <cstdio>
#include <limits>

namespace {

void reportFailure(const char* what, HRESULT result) {
  std::printf("[Audio] %s (hr:0x%08X le:%d)\n", what, static_cast<unsigned>(result), static_cast<int>(GetLastError()));
  std::fflush(stdout);
}

// Hands one packet to Java; false when it was too large for a Java array.
bool deliver(PacketDelivery& delivery, const BYTE* data, UINT32 frames) {
  // Computed in 64 bits: for example 480 frames at block align 4 make 1920 bytes.
  const uint64_t bytes = static_cast<uint64_t>(frames) * delivery.blockAlign;
  if (bytes == 0) return true;
  // The limit is half the jsize maximum because the array is allocated at twice the packet size.
  if (bytes > static_cast<uint64_t>(std::numeric_limits<jsize>::max() / 2)) return false;
  JNIEnv* env = delivery.env;
  const jsize size = static_cast<jsize>(bytes);
  if (delivery.arrayLength < size) {
    // The old array is dropped first, so a failed allocation leaves no array and a length of 0.
    delivery.array.reset();
    delivery.arrayLength = 0;
    jbyteArray grown = env->NewByteArray(2 * size);
    if (!grown) {
      kxjni::clearException(env);
      return true; // no memory for this packet: the next may fit
    }
    delivery.array.reset(grown);
    delivery.arrayLength = 2 * size;
  }
  env->SetByteArrayRegion(delivery.array.get(), 0, size, reinterpret_cast<const jbyte*>(data));
  // An exception from SetData is only described; the loop goes on with the next packet.
  env->CallVoidMethod(delivery.listener, delivery.setData, delivery.array.get(), size);
  kxjni::describeException(env);
  return true;
}

} // namespace

LoopEnd capturePackets(IAudioCaptureClient* capture, HANDLE stopEvent, HANDLE timer, PacketDelivery& delivery) {
  bool firstPacket = true;
  for (;;) {
    UINT32 packetFrames = 0;
    HRESULT result = capture->GetNextPacketSize(&packetFrames);
    // A stop asked for ends the run of packets; the wait below then sees the stop event.
    while (SUCCEEDED(result) && packetFrames != 0 && !delivery.stopRequested->load()) {
      BYTE* data = nullptr;
      UINT32 frames = 0;
      DWORD flags = 0;
      result = capture->GetBuffer(&data, &frames, &flags, nullptr, nullptr);
      if (FAILED(result)) {
        reportFailure("IAudioCaptureClient::GetBuffer failed", result);
        return LoopEnd::Failed;
      }
      // Only a flags value that is exactly the discontinuity flag is cleared; combined with other
      // flags the packet is still released undelivered.
      if (firstPacket && flags == AUDCLNT_BUFFERFLAGS_DATA_DISCONTINUITY) {
        std::printf("[Audio] Probably spurious glitch reported on first packet\n");
        flags = 0;
      }
      firstPacket = false;
      // A zero-frame buffer after a nonzero packet size ends the loop, with the buffer released
      // first.
      if (frames == 0) {
        std::printf("[Audio] AudioCaptureClient::GetBuffer said to read 0 frames on pass\n");
        std::fflush(stdout);
        capture->ReleaseBuffer(0);
        return LoopEnd::Failed;
      }
      // An oversized packet is logged and released like any other; the capture goes on.
      if (flags == 0 && !deliver(delivery, data, frames)) {
        std::printf("[Audio] Packet of %u frames too large to deliver\n", static_cast<unsigned>(frames));
        std::fflush(stdout);
      }
      result = capture->ReleaseBuffer(frames);
      if (FAILED(result)) {
        reportFailure("IAudioCaptureClient::ReleaseBuffer failed", result);
        return LoopEnd::Failed;
      }
      result = capture->GetNextPacketSize(&packetFrames);
    }
    if (FAILED(result)) {
      reportFailure("IAudioCaptureClient::GetNextPacketSize failed ", result);
      return LoopEnd::Failed;
    }

    const HANDLE waitFor[] = {stopEvent, timer};
    // No timeout; the stop event is index 0, so when both are signalled the wait reports the stop,
    // the lowest index.
    const DWORD woken = WaitForMultipleObjects(2, waitFor, FALSE, INFINITE);
    if (woken == WAIT_OBJECT_0 + 1) continue;
    if (woken == WAIT_OBJECT_0) {
      std::printf("[Audio] Received stop event.\n");
      std::fflush(stdout);
      return LoopEnd::Stopped;
    }
    std::printf("[Audio] Unexpected WaitForMultipleObjects return value %u\n", static_cast<unsigned>(woken));
    std::fflush(stdout);
    return LoopEnd::Failed;
  }
}
