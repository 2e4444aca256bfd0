// The audio monitor. Loopback capture cannot run under Wine (a render endpoint gives no capture
// client), so the packet loop is driven by a test-made capture client that replays recorded packets,
// and the set-up is run against what Wine has: no endpoint at all, or (with KX_AUDIO_NULL_DEVICE,
// under a HOME whose ALSA default device is the null device) an endpoint whose mix format reaches
// the listener before the capture client is refused.
#include <windows.h>

#include <audioclient.h>
#include <mmdeviceapi.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "audio/audio_capture_win32.h"
#include "jni_host.h"
#include "open_handles.h"
#include "session_exports.h"
#include "wine_process.h"

namespace {

constexpr const char* kListenerClass = "com/nvk/utils/AudioListener";
constexpr UINT32 kBlockAlign = 4; // 16-bit stereo

struct Packet {
  UINT32 frames;
  DWORD flags;
  BYTE fill;
};

// Replays bursts of packets: GetNextPacketSize answers 0 at the end of a burst, and the timer is
// signalled for the next one; after the last burst the stop event is signalled.
class ReplayingCaptureClient : public IAudioCaptureClient {
public:
  ReplayingCaptureClient(std::vector<std::vector<Packet>> bursts, HANDLE timer, HANDLE stop)
      : bursts_(std::move(bursts)), timer_(timer), stop_(stop) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE GetBuffer(BYTE** data, UINT32* frames, DWORD* flags, UINT64*, UINT64*) override {
    const Packet& packet = bursts_[burst_][next_];
    buffer_.assign(static_cast<size_t>(packet.frames) * kBlockAlign, packet.fill);
    *data = buffer_.data();
    *frames = packet.frames;
    *flags = packet.flags;
    held_ = true;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ReleaseBuffer(UINT32 frames) override {
    if (!held_ || frames != bursts_[burst_][next_].frames) releaseMismatch_ = true;
    held_ = false;
    ++next_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetNextPacketSize(UINT32* frames) override {
    if (next_ < bursts_[burst_].size()) {
      *frames = bursts_[burst_][next_].frames ? bursts_[burst_][next_].frames : 1;
      return S_OK;
    }
    *frames = 0;
    if (burst_ + 1 < bursts_.size()) {
      ++burst_;
      next_ = 0;
      SetEvent(timer_);
    } else {
      SetEvent(stop_);
    }
    return S_OK;
  }

  bool releaseMismatch() const { return releaseMismatch_; }

private:
  std::vector<std::vector<Packet>> bursts_;
  HANDLE timer_;
  HANDLE stop_;
  size_t burst_ = 0;
  size_t next_ = 0;
  std::vector<BYTE> buffer_;
  bool held_ = false;
  bool releaseMismatch_ = false;
};

class AudioListener : public ::testing::Test {
protected:
  AudioListener() {
    host.setFaultHandler([this](const std::string& message) {
      const std::lock_guard<std::mutex> lock(mutex);
      faults.push_back(message);
    });
    host.defineClass(kListenerClass);
    host.addMethod(kListenerClass, "SetData", "([BI)V", [this](JNIEnv* e, jobject, const jvalue* args) {
      const auto array = static_cast<jbyteArray>(args[0].l);
      std::vector<jbyte> bytes(static_cast<size_t>(args[1].i));
      e->GetByteArrayRegion(array, 0, args[1].i, bytes.data());
      const std::lock_guard<std::mutex> lock(mutex);
      packets.push_back(std::string(bytes.begin(), bytes.end()));
      arrays.push_back(e->GetArrayLength(array));
      if (stopAfter && packets.size() == stopAfter) { // as terminate does
        stopRequested = true;
        SetEvent(stopEvent);
      }
      if (throwing) e->ThrowNew(e->FindClass("java/lang/IllegalStateException"), "listener fails");
      return jnihost::noValue();
    });
    host.addMethod(kListenerClass, "SetFormat", "(III)V", [this](JNIEnv*, jobject, const jvalue* args) {
      const std::lock_guard<std::mutex> lock(mutex);
      formats.push_back({args[0].i, args[1].i, args[2].i});
      formatSeen.notify_all();
      return jnihost::noValue();
    });
  }
  void TearDown() override {
    EXPECT_TRUE(faults.empty()) << faults.front();
    EXPECT_FALSE(host.exceptionPending());
  }

  LoopEnd replay(std::vector<std::vector<Packet>> bursts) {
    const HANDLE timer = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    const HANDLE stop = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    stopEvent = stop;
    ReplayingCaptureClient client(std::move(bursts), timer, stop);
    const jobject listener = host.newObject(kListenerClass);
    jclass cls = env->GetObjectClass(listener);
    PacketDelivery delivery{env, listener, env->GetMethodID(cls, "SetData", "([BI)V"), kBlockAlign, &stopRequested};
    const size_t references = host.localReferenceCount();
    const LoopEnd end = capturePackets(&client, stop, timer, delivery);
    EXPECT_LE(host.localReferenceCount(), references + 1) << "only the reused array stays referenced";
    EXPECT_FALSE(client.releaseMismatch());
    CloseHandle(timer);
    CloseHandle(stop);
    return end;
  }

  static std::string bytes(UINT32 frames, char fill) { return std::string(frames * kBlockAlign, fill); }

  jnihost::Host host;
  JNIEnv* env = host.env();
  std::mutex mutex;
  std::condition_variable formatSeen;
  std::vector<std::string> faults;
  std::vector<std::string> packets;
  std::vector<jsize> arrays;
  std::vector<std::vector<jint>> formats;
  std::atomic<bool> stopRequested{false};
  size_t stopAfter = 0;
  HANDLE stopEvent = nullptr;
  bool throwing = false;
};

using Initialise = jint(JNICALL*)(JNIEnv*, jclass, jobject);
using Terminate = jint(JNICALL*)(JNIEnv*, jclass);

bool nullDeviceRun() { return std::getenv("KX_AUDIO_NULL_DEVICE") != nullptr; }

} // namespace

TEST_F(AudioListener, PacketsWithoutFlagsAreDeliveredInOrderThroughOneReusedArray) {
  const LoopEnd end = replay({
      {{10, AUDCLNT_BUFFERFLAGS_DATA_DISCONTINUITY, 'a'}, {20, 0, 'b'}}, // a glitch on the first packet is spurious
      {{5, AUDCLNT_BUFFERFLAGS_SILENT, 's'}, {15, 0, 'c'}},
      {{8, AUDCLNT_BUFFERFLAGS_DATA_DISCONTINUITY, 'g'}, {30, 0, 'd'}, {2, 0, 'e'}},
  });
  EXPECT_EQ(end, LoopEnd::Stopped);
  EXPECT_EQ(packets,
            (std::vector<std::string>{bytes(10, 'a'), bytes(20, 'b'), bytes(15, 'c'), bytes(30, 'd'), bytes(2, 'e')}));
  // A new array, twice the packet's size, only when a packet does not fit the last one.
  EXPECT_EQ(arrays, (std::vector<jsize>{80, 80, 80, 240, 240}));
}

TEST_F(AudioListener, AThrowingListenerKeepsReceiving) {
  throwing = true;
  EXPECT_EQ(replay({{{4, 0, 'a'}, {4, 0, 'b'}}, {{4, 0, 'c'}}}), LoopEnd::Stopped);
  EXPECT_EQ(packets.size(), 3u);
}

TEST_F(AudioListener, NothingIsDeliveredOnceAStopIsAsked) {
  stopAfter = 2;
  EXPECT_EQ(replay({{{4, 0, 'a'}, {4, 0, 'b'}, {4, 0, 'c'}, {4, 0, 'd'}}, {{4, 0, 'e'}}}), LoopEnd::Stopped);
  EXPECT_EQ(packets.size(), 2u);
}

TEST_F(AudioListener, AnEmptyPacketEndsTheCapture) {
  EXPECT_EQ(replay({{{4, 0, 'a'}, {0, 0, 'z'}, {4, 0, 'b'}}}), LoopEnd::Failed);
  EXPECT_EQ(packets, std::vector<std::string>{bytes(4, 'a')});
}

// Through the built library: what Wine's audio offers decides how far the set-up gets.
TEST_F(AudioListener, SetUpEndsCleanlyAndCanStartAgain) {
  const SessionLibrary library(windowsPathOf(KX_SESSION_DLL));
  const auto initialise = library.method<Initialise>("NativeAudioUtil", "initialise", 12);
  const auto terminate = library.method<Terminate>("NativeAudioUtil", "terminate", 8);
  ASSERT_TRUE(initialise && terminate);
  const jobject listener = host.newObject(kListenerClass);

  EXPECT_EQ(terminate(env, nullptr), 0) << "nothing started";
  if (!nullDeviceRun()) {
    EXPECT_EQ(initialise(env, nullptr, listener), 101) << "this machine has no audio output";
    EXPECT_EQ(host.globalReferenceCount(), 0u);
    return;
  }
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_EQ(initialise(env, nullptr, listener), 0);
    {
      std::unique_lock<std::mutex> lock(mutex);
      formatSeen.wait_for(lock, std::chrono::seconds(60), [this, round] { return formats.size() > size_t(round); });
    }
    EXPECT_EQ(initialise(env, nullptr, listener), 99) << "a capture is running";
    EXPECT_EQ(terminate(env, nullptr), 0);
    EXPECT_EQ(terminate(env, nullptr), 0);
    EXPECT_EQ(host.globalReferenceCount(), 0u);
  }
  ASSERT_EQ(formats.size(), 2u);
  EXPECT_EQ(formats[0][1], 16);
  EXPECT_EQ(formats[0][2], 2);
  for (const jnihost::ThreadRecord& thread : host.threadHistory()) {
    if (thread.name != "Audio") continue;
    EXPECT_TRUE(thread.daemon);
    EXPECT_TRUE(thread.detached);
  }

  // A listener without the callbacks: the thread ends without calling anything.
  host.defineClass("com/nvk/utils/Deaf");
  ASSERT_EQ(initialise(env, nullptr, host.newObject("com/nvk/utils/Deaf")), 0);
  EXPECT_EQ(terminate(env, nullptr), 0);
  EXPECT_EQ(formats.size(), 2u);
}

// A JVM that is shutting down or out of memory refuses to attach the capture thread: the thread ends
// without a call into Java, the capture leaves no handle or reference behind, and the next one runs.
TEST_F(AudioListener, AThreadTheJvmWillNotAttachEndsWithoutCallingJava) {
  if (!nullDeviceRun()) GTEST_SKIP() << "needs an audio endpoint: runs as sessionnative_audio_null_device";
  const SessionLibrary library(windowsPathOf(KX_SESSION_DLL));
  const auto initialise = library.method<Initialise>("NativeAudioUtil", "initialise", 12);
  const auto terminate = library.method<Terminate>("NativeAudioUtil", "terminate", 8);
  ASSERT_TRUE(initialise && terminate);
  const jobject listener = host.newObject(kListenerClass);

  const auto refusedCapture = [&](jint refusal) {
    host.refuseAttachWith(refusal);
    const size_t refused = host.refusedAttachCount();
    ASSERT_EQ(initialise(env, nullptr, listener), 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (host.refusedAttachCount() == refused && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(host.refusedAttachCount(), refused + 1) << "the capture thread asked to attach once";
    EXPECT_EQ(terminate(env, nullptr), 0);
    EXPECT_EQ(host.globalReferenceCount(), 0u);
    EXPECT_EQ(host.attachedThreadCount(), 1u);
  };
  // The first capture loads the audio and COM machinery for good; count the handles after it. Wine
  // now and then holds one more for a while, so a leak shows as a handle more per capture.
  refusedCapture(JNI_ERR);
  const size_t handles = openHandles().size();
  constexpr size_t kCaptures = 4;
  for (size_t i = 0; i < kCaptures; ++i) refusedCapture(i % 2 ? JNI_ERR : JNI_ENOMEM);
  EXPECT_LT(openHandles().size(), handles + kCaptures);
  EXPECT_TRUE(formats.empty());
  EXPECT_TRUE(packets.empty());

  host.refuseAttachWith(JNI_OK);
  ASSERT_EQ(initialise(env, nullptr, listener), 0);
  {
    std::unique_lock<std::mutex> lock(mutex);
    formatSeen.wait_for(lock, std::chrono::seconds(60), [this] { return !formats.empty(); });
  }
  EXPECT_EQ(terminate(env, nullptr), 0);
  EXPECT_EQ(formats.size(), 1u);
  EXPECT_EQ(host.globalReferenceCount(), 0u);
}
