/*
 * Runs loopback capture of the default output endpoint for one Java listener at a time.
 * initialiseAudioCapture, on the Java caller's thread, takes a global reference to the listener,
 * finds the default render endpoint, creates the start and stop events and starts the capture
 * thread; each failure on the way releases what was made and returns its code. The capture thread
 * attaches to the JVM, activates an audio client, coerces the mix format to 16-bit integers,
 * reports it to SetFormat and runs the packet loop on a timer at half the device period.
 * terminateAudioCapture sets stopRequested and the stop event, waits for the thread, then releases
 * the shared state.
 */
#include <windows.h>

#include <audioclient.h>
#include <mmdeviceapi.h>

#include <atomic>
#include <cstdio>

#include "audio/audio_capture_win32.h"
#include "audio/audio_format.h"
#include "audio/audio_monitor.h"
#include "jni_support.h"

namespace {

constexpr DWORD kClassContextAll = 23;
// terminateAudioCapture waits at most 10 seconds for the capture thread before leaving its state
// in place.
constexpr DWORD kStopTimeoutMs = 10000;
// REFERENCE_TIME counts 100-nanosecond units, so 10000 of them make one millisecond.
constexpr REFERENCE_TIME kHundredNanosecondsPerMillisecond = 10000;
// The extensible format's subtypes (KSDATAFORMAT_SUBTYPE_IEEE_FLOAT and _PCM).
constexpr GUID kSubtypeFloat = {0x00000003, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};
constexpr GUID kSubtypePcm = {0x00000001, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};

// One capture: made by initialise, ended by terminate. Only the thread that calls those touches it,
// apart from the capture thread, which reads it while it runs.
struct AudioCapture {
  HANDLE thread = nullptr;
  // Lets terminateAudioCapture tell whether it was called on the capture thread itself.
  DWORD threadId = 0;
  HANDLE startEvent = nullptr;
  HANDLE stopEvent = nullptr;
  IMMDevice* device = nullptr;
  kxjni::GlobalRef listener;
  // Set to true by initialise before the thread is created, so the capture thread always coerces
  // the mix format.
  bool coerce = false;
  // Read by the packet loop before each delivery; releaseCapture resets it for the next capture.
  std::atomic<bool> stopRequested{false};
};

AudioCapture& capture() {
  static AudioCapture* state = new AudioCapture(); // read by a capture thread that may outlive statics
  return *state;
}

void reportFailure(const char* what, HRESULT result) {
  std::printf("[Audio] %s (hr:0x%08X le:%d)\n", what, static_cast<unsigned>(result), static_cast<int>(GetLastError()));
  std::fflush(stdout);
}

bool initialiseCom() {
  const HRESULT result = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  // RPC_E_CHANGED_MODE means COM is already initialised on this thread in another apartment mode;
  // COM is still usable, so it counts as success.
  if (SUCCEEDED(result) || result == RPC_E_CHANGED_MODE) return true;
  std::printf("[Audio] CoInitialize failed: hr = 0x%08x", static_cast<unsigned>(result));
  std::fflush(stdout);
  return false;
}

// Takes the handle by reference and clears it, so closing twice is harmless.
void closeHandle(HANDLE& handle) {
  if (handle) CloseHandle(handle);
  handle = nullptr;
}

// Everything one capture made, once its thread has ended (or never started).
void releaseCapture(AudioCapture& state) {
  // Every step tolerates unset members, so this undoes a partial initialise as well as a whole
  // capture.
  closeHandle(state.thread);
  state.threadId = 0;
  closeHandle(state.startEvent);
  closeHandle(state.stopEvent);
  if (state.device) state.device->Release();
  state.device = nullptr;
  state.listener.reset();
  state.stopRequested = false;
}

// The extensible part is read only when cbSize covers its 22 bytes; otherwise subtype stays Other,
// and coercion refuses such an extensible format.
MixFormat mixFormatOf(const WAVEFORMATEX* format) {
  MixFormat mix;
  mix.formatTag = format->wFormatTag;
  mix.channels = format->nChannels;
  mix.samplesPerSecond = format->nSamplesPerSec;
  mix.averageBytesPerSecond = format->nAvgBytesPerSec;
  mix.blockAlign = format->nBlockAlign;
  mix.bitsPerSample = format->wBitsPerSample;
  if (format->wFormatTag == WAVE_FORMAT_EXTENSIBLE && format->cbSize >= 22) {
    const auto* extensible = reinterpret_cast<const WAVEFORMATEXTENSIBLE*>(format);
    mix.validBitsPerSample = extensible->Samples.wValidBitsPerSample;
    mix.subtype = IsEqualGUID(extensible->SubFormat, kSubtypeFloat) ? SampleKind::Float
                  : IsEqualGUID(extensible->SubFormat, kSubtypePcm) ? SampleKind::Pcm
                                                                    : SampleKind::Other;
  }
  return mix;
}

// Writes back only the fields coercion changes, so channels and sample rate stay; the subformat is
// replaced only when it became Pcm.
void applyMixFormat(const MixFormat& mix, WAVEFORMATEX* format) {
  format->wFormatTag = mix.formatTag;
  format->nAvgBytesPerSec = mix.averageBytesPerSecond;
  format->nBlockAlign = mix.blockAlign;
  format->wBitsPerSample = mix.bitsPerSample;
  if (format->wFormatTag == WAVE_FORMAT_EXTENSIBLE && format->cbSize >= 22) {
    auto* extensible = reinterpret_cast<WAVEFORMATEXTENSIBLE*>(format);
    extensible->Samples.wValidBitsPerSample = mix.validBitsPerSample;
    if (mix.subtype == SampleKind::Pcm) extensible->SubFormat = kSubtypePcm;
  }
}

// False (with its line) when the format cannot be made 16-bit integers.
bool coerceFormat(WAVEFORMATEX* format) {
  // Both refusals fall through to the shared flush and return false.
  MixFormat mix = mixFormatOf(format);
  switch (coerceToInt16(mix)) {
  case Coercion::Done:
    applyMixFormat(mix, format);
    return true;
  case Coercion::UnknownSubtype:
    std::printf("[Audio] Don't know how to coerce mix format to int-16\n");
    break;
  case Coercion::UnknownTag:
    std::printf("[Audio] Don't know how to coerce WAVEFORMATEX with wFormatTag = 0x%08x to int-16",
                static_cast<unsigned>(format->wFormatTag));
    break;
  }
  std::fflush(stdout);
  return false;
}

void printFormat(const WAVEFORMATEX* format) {
  std::printf("GetMixFormat wFormatTag:%d nChannels:%d nSamplesPerSec:%d nAvgBytesPerSec:%d nBlockAlign:%d "
              "wBitsPerSample:%d cbSize:%d\n",
              format->wFormatTag, format->nChannels, static_cast<int>(format->nSamplesPerSec),
              static_cast<int>(format->nAvgBytesPerSec), format->nBlockAlign, format->wBitsPerSample, format->cbSize);
  if (format->wFormatTag == WAVE_FORMAT_EXTENSIBLE && format->cbSize >= 22) {
    const auto* extensible = reinterpret_cast<const WAVEFORMATEXTENSIBLE*>(format);
    std::printf("WaveFormatExtensible: Samples.validBitsPerSample:%d Samples.wSamplesPerBlock:%d channelMask:%d "
                "subFormat%d\n",
                extensible->Samples.wValidBitsPerSample, extensible->Samples.wValidBitsPerSample,
                static_cast<int>(extensible->dwChannelMask),
                static_cast<int>(reinterpret_cast<intptr_t>(&extensible->SubFormat)));
  }
  std::fflush(stdout);
}

// What the capture thread made, released on every way out.
struct CaptureResources {
  WAVEFORMATEX* format = nullptr;
  IAudioClient* client = nullptr;
  IAudioCaptureClient* captureClient = nullptr;
  HANDLE timer = nullptr;
  // Each member is released only when it was made, so every early return in captureOnThisThread is
  // covered; CoTaskMemFree accepts a null pointer.
  ~CaptureResources() {
    CoTaskMemFree(format);
    if (client) client->Release();
    if (captureClient) captureClient->Release();
    if (timer) {
      CancelWaitableTimer(timer);
      CloseHandle(timer);
    }
  }
};

void captureOnThisThread(AudioCapture& state, JNIEnv* env) {
  // The method lookups come first: without either method there is nothing to report to, so no
  // audio client is activated.
  kxjni::LocalRef<jclass> cls(env, env->GetObjectClass(state.listener.get()));
  const jmethodID setFormat = kxjni::methodId(env, cls.get(), "SetFormat", "(III)V");
  const jmethodID setData = kxjni::methodId(env, cls.get(), "SetData", "([BI)V");
  if (!setFormat || !setData) {
    std::printf("[Audio] The listener has no SetFormat(III)V or SetData([BI)V\n");
    std::fflush(stdout);
    return;
  }

  CaptureResources resources;
  HRESULT result = state.device->Activate(__uuidof(IAudioClient), kClassContextAll, nullptr,
                                          reinterpret_cast<void**>(&resources.client));
  if (FAILED(result)) return reportFailure("IMMDevice::Activate(IAudioClient) failed", result);
  REFERENCE_TIME period = 0;
  result = resources.client->GetDevicePeriod(&period, nullptr);
  if (FAILED(result)) return reportFailure("IAudioClient::GetDevicePeriod failed", result);
  result = resources.client->GetMixFormat(&resources.format);
  if (FAILED(result)) return reportFailure("IAudioClient::GetMixFormat failed", result);
  // Coercion edits the very format GetMixFormat returned, and that format is the one reported to
  // SetFormat and passed to Initialize.
  if (state.coerce && !coerceFormat(resources.format)) return;

  resources.timer = CreateWaitableTimerA(nullptr, FALSE, nullptr);
  if (!resources.timer) {
    std::printf("[Audio] CreateWaitableTimer failed: last error = %u", static_cast<unsigned>(GetLastError()));
    std::fflush(stdout);
    return;
  }
  printFormat(resources.format);
  // SetFormat gets sample rate, bits per sample and channel count, in that order, before the
  // client is initialised.
  env->CallVoidMethod(state.listener.get(), setFormat, static_cast<jint>(resources.format->nSamplesPerSec),
                      static_cast<jint>(resources.format->wBitsPerSample),
                      static_cast<jint>(resources.format->nChannels));
  kxjni::describeException(env);

  result = resources.client->Initialize(AUDCLNT_SHAREMODE_SHARED, AUDCLNT_STREAMFLAGS_LOOPBACK, 0, 0, resources.format,
                                        nullptr);
  if (FAILED(result)) return reportFailure("IAudioClient::Initialize failed", result);
  result =
      resources.client->GetService(__uuidof(IAudioCaptureClient), reinterpret_cast<void**>(&resources.captureClient));
  if (FAILED(result)) return reportFailure("IAudioClient::GetService(IAudioCaptureClient) failed", result);

  LARGE_INTEGER firstDue;
  // A negative due time is relative: a period of 100000 units (10 ms) gives a first tick after 5
  // ms and then one every 5 ms.
  firstDue.QuadPart = -period / 2;
  const LONG everyMs = static_cast<LONG>(period / 2 / kHundredNanosecondsPerMillisecond);
  if (!SetWaitableTimer(resources.timer, &firstDue, everyMs, nullptr, nullptr, FALSE)) {
    std::printf("[Audio] SetWaitableTimer failed: last error = %u", static_cast<unsigned>(GetLastError()));
    std::fflush(stdout);
    return;
  }
  result = resources.client->Start();
  if (FAILED(result)) return reportFailure("IAudioClient::Start failed", result);
  // Set only after Start succeeded, so it marks a running capture.
  SetEvent(state.startEvent);

  // The block align is that of the coerced format, so delivered byte counts match the 16-bit
  // samples.
  PacketDelivery delivery{env, state.listener.get(), setData, resources.format->nBlockAlign, &state.stopRequested};
  // Stop is called only after a stop request; after a failure the client is only released by
  // CaptureResources.
  if (capturePackets(resources.captureClient, state.stopEvent, resources.timer, delivery) == LoopEnd::Stopped) {
    result = resources.client->Stop();
    if (FAILED(result)) reportFailure("pAudioClient Stop failed", result);
  }
}

DWORD WINAPI captureThread(void*) {
  AudioCapture& state = capture();
  // Each thread needs its own COM initialisation; when it fails the thread ends without touching
  // Java.
  if (initialiseCom()) {
    // A daemon: a JVM shutting down does not wait for the capture.
    const kxjni::AttachedThread attached(state.listener.vm(), kxjni::AttachedThread::DetachAtEnd,
                                         kxjni::AttachedThread::Daemon, "Audio");
    if (JNIEnv* env = attached.env()) {
      captureOnThisThread(state, env);
    } else {
      // Nothing in Java can be called without an env: the capture ends here.
      std::printf("[Audio] AttachCurrentThread failed %d\n", -1);
      std::fflush(stdout);
    }
  }
  std::printf("[Audio] Listening thread finished.");
  std::fflush(stdout);
  return 0;
}

} // namespace

int initialiseAudioCapture(JNIEnv* env, jobject listener) {
  AudioCapture& state = capture();
  // Any thread handle still held, running or not, makes this return 99 before the listener is
  // touched.
  if (state.thread) return 99;
  // Nothing else has been made yet at this point, so this failure needs no release.
  if (!state.listener.reset(env, listener)) {
    std::printf("[Audio] Unable to get Java VM\n");
    std::fflush(stdout);
    return 99;
  }
  // This COM initialisation serves the enumerator below on the caller's thread; the capture thread
  // initialises its own.
  if (!initialiseCom()) {
    releaseCapture(state);
    return 100;
  }

  IMMDeviceEnumerator* enumerator = nullptr;
  HRESULT result = CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, kClassContextAll,
                                    __uuidof(IMMDeviceEnumerator), reinterpret_cast<void**>(&enumerator));
  if (FAILED(result)) {
    std::printf("[Audio] CoCreateInstance(IMMDeviceEnumerator) failed: hr = 0x%08x", static_cast<unsigned>(result));
  } else {
    // A render endpoint, opened with the loopback flag later, captures what the default console
    // output plays.
    result = enumerator->GetDefaultAudioEndpoint(eRender, eConsole, &state.device);
    if (FAILED(result))
      std::printf("[Audio] IMMDeviceEnumerator::GetDefaultAudioEndpoint failed: hr = 0x%08x",
                  static_cast<unsigned>(result));
    enumerator->Release();
  }
  // result holds whichever call failed, so one test covers both the enumerator and the endpoint.
  if (FAILED(result)) {
    std::printf("[Audio] Unable to retrieve default device: hr = 0x%08x", static_cast<unsigned>(result));
    std::fflush(stdout);
    releaseCapture(state);
    return 101;
  }

  state.coerce = true;
  // Both events auto-reset and start unsignalled, so each SetEvent releases one wait.
  state.startEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  if (!state.startEvent) {
    std::printf("[Audio] Unable to create start event: last error is %u", static_cast<unsigned>(GetLastError()));
    std::fflush(stdout);
    releaseCapture(state);
    return 102;
  }
  state.stopEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  if (!state.stopEvent) {
    std::printf("[Audio] Unable to create stop event: last error is %u", static_cast<unsigned>(GetLastError()));
    std::fflush(stdout);
    releaseCapture(state);
    return 103;
  }
  std::printf("[Audio] Creating thread... %08X\n",
              static_cast<unsigned>(reinterpret_cast<uintptr_t>(state.listener.vm())));
  std::fflush(stdout);
  // The thread takes no argument and reads everything from the shared state, which must be
  // complete before this call.
  state.thread = CreateThread(nullptr, 0, captureThread, nullptr, 0, &state.threadId);
  if (!state.thread) {
    std::printf("[Audio] Unable to start the capture thread: last error is %u\n",
                static_cast<unsigned>(GetLastError()));
    std::fflush(stdout);
    releaseCapture(state);
    return 99;
  }
  return 0;
}

int terminateAudioCapture() {
  AudioCapture& state = capture();
  if (!state.thread) {
    releaseCapture(state);
    return 0;
  }
  // The flag is set before the event so a packet run in progress stops delivering at once, before
  // the loop reaches its wait.
  state.stopRequested = true;
  SetEvent(state.stopEvent);
  // Called from the listener's own SetData: the thread ends after this packet, and the next
  // initialise or terminate releases what it used.
  if (GetCurrentThreadId() == state.threadId) return 0;
  // The thread handle is signalled when captureThread returns.
  if (WaitForSingleObject(state.thread, kStopTimeoutMs) != WAIT_OBJECT_0) {
    // Still running: releasing the listener now could let a callback reach it.
    std::printf("[Audio] Capture thread did not stop\n");
    std::fflush(stdout);
    return 0;
  }
  // Only a thread seen to end has its state released, after which initialise can start a new
  // capture.
  releaseCapture(state);
  return 0;
}
