// The row store's exports through the JNI host: runs copied to and from Java int arrays by the
// critical and the element access, refused when they do not fit the Java array (the host's guard
// bytes catch a write past its end), and rows that Java releases.
#include <windows.h>

#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "jni_host.h"
#include "session_exports.h"
#include "wine_process.h"

namespace {

using SetupArray = jboolean(JNICALL*)(JNIEnv*, jclass);
using RowOnly = void(JNICALL*)(JNIEnv*, jclass, jint);
using RowSize = void(JNICALL*)(JNIEnv*, jclass, jint, jint);
using Set = void(JNICALL*)(JNIEnv*, jclass, jint, jint, jint);
using Get = jint(JNICALL*)(JNIEnv*, jclass, jint, jint);
using Scanline = void(JNICALL*)(JNIEnv*, jclass, jint, jintArray, jint, jint, jint);

class LogicalArrayExports : public ::testing::Test {
protected:
  LogicalArrayExports() {
    host.setFaultHandler([this](const std::string& message) { faults.push_back(message); });
  }
  void SetUp() override {
    ASSERT_TRUE(library.loaded());
    ASSERT_TRUE(setup(env, nullptr));
  }
  void TearDown() override {
    EXPECT_TRUE(faults.empty()) << faults.front();
    EXPECT_TRUE(host.outstandingAcquisitions().empty());
    EXPECT_FALSE(host.exceptionPending());
  }

  template <typename F> jnihost::NativeMethod<F> method(const char* name, int bytes) {
    return library.method<F>("NativeLogicalArray", name, bytes);
  }

  jintArray javaArray(const std::vector<jint>& values) {
    jintArray array = env->NewIntArray(static_cast<jsize>(values.size()));
    env->SetIntArrayRegion(array, 0, static_cast<jsize>(values.size()), values.data());
    return array;
  }
  std::vector<jint> contents(jintArray array) {
    std::vector<jint> values(static_cast<size_t>(env->GetArrayLength(array)));
    env->GetIntArrayRegion(array, 0, static_cast<jsize>(values.size()), values.data());
    return values;
  }
  std::vector<jint> row(jint number, jint length) {
    std::vector<jint> values;
    for (jint col = 0; col < length; ++col) values.push_back(get(env, nullptr, number, col));
    return values;
  }

  const SessionLibrary library{windowsPathOf(KX_SESSION_DLL)};
  jnihost::Host host;
  JNIEnv* env = host.env();
  std::vector<std::string> faults;
  const jnihost::NativeMethod<SetupArray> setup = method<SetupArray>("nativeSetup", 8);
  const jnihost::NativeMethod<RowSize> setSize = method<RowSize>("nativeSetSize", 16);
  const jnihost::NativeMethod<RowOnly> release = method<RowOnly>("nativeRelease", 12);
  const jnihost::NativeMethod<Set> set = method<Set>("nativeSet", 20);
  const jnihost::NativeMethod<Get> get = method<Get>("nativeGet", 16);
  const jnihost::NativeMethod<Scanline> getScanline = method<Scanline>("nativeGetScanline", 28);
  const jnihost::NativeMethod<Scanline> setScanline = method<Scanline>("nativeSetScanline", 28);
  const jnihost::NativeMethod<Scanline> setScanlineSlow = method<Scanline>("nativeSetScanlineSlow", 28);
};

} // namespace

TEST_F(LogicalArrayExports, ScanlinesRoundTripThroughBothAccesses) {
  for (const auto& [name, copyIn] : {std::pair{"critical", setScanline}, std::pair{"elements", setScanlineSlow}}) {
    SCOPED_TRACE(name);
    setSize(env, nullptr, 1, 6);
    copyIn(env, nullptr, 1, javaArray({9, 1, 2, 3, 9}), 1, 2, 3);
    const jintArray out = javaArray({0, 0, 0, 0, 0, 0});
    getScanline(env, nullptr, 1, out, 2, 2, 10); // cut at the row's end: elements 2 to 5
    EXPECT_EQ(contents(out), (std::vector<jint>{0, 0, 1, 2, 3, row(1, 6)[5]}));
    release(env, nullptr, 1);
  }
}

TEST_F(LogicalArrayExports, RunsThatDoNotFitTheJavaArrayCopyNothing) {
  setSize(env, nullptr, 2, 8);
  for (jint col = 0; col < 8; ++col) set(env, nullptr, 2, col, col + 1);
  struct Case {
    jint arrayLength, offset, col, count;
  };
  for (const Case c :
       {Case{4, 1, 0, 4}, Case{4, -1, 0, 2}, Case{4, INT_MAX, 0, 2}, Case{4, 0, 0, INT_MIN}, Case{0, 0, 0, 1}}) {
    SCOPED_TRACE(testing::Message() << "length " << c.arrayLength << " offset " << c.offset << " count " << c.count);
    const jintArray out = javaArray(std::vector<jint>(static_cast<size_t>(c.arrayLength), -7));
    getScanline(env, nullptr, 2, out, c.offset, c.col, c.count);
    EXPECT_EQ(contents(out), std::vector<jint>(static_cast<size_t>(c.arrayLength), -7));
    const jintArray in = javaArray(std::vector<jint>(static_cast<size_t>(c.arrayLength), -7));
    setScanline(env, nullptr, 2, in, c.offset, c.col, c.count);
    setScanlineSlow(env, nullptr, 2, in, c.offset, c.col, c.count);
    EXPECT_EQ(row(2, 8), (std::vector<jint>{1, 2, 3, 4, 5, 6, 7, 8}));
  }
  getScanline(env, nullptr, 2, nullptr, 0, 0, 1);
  setScanline(env, nullptr, 2, nullptr, 0, 0, 1);
  setScanlineSlow(env, nullptr, 2, nullptr, 0, 0, 1);
  release(env, nullptr, 2);
}

TEST_F(LogicalArrayExports, ReleasedRowsReadZeroAndMayBeReleasedAgain) {
  setSize(env, nullptr, 3, 4);
  set(env, nullptr, 3, 0, 42);
  EXPECT_EQ(get(env, nullptr, 3, 0), 42);
  release(env, nullptr, 3);
  release(env, nullptr, 3);
  EXPECT_EQ(get(env, nullptr, 3, 0), 0);
  set(env, nullptr, 3, 0, 5);
  EXPECT_EQ(get(env, nullptr, 3, 0), 0);
}

TEST_F(LogicalArrayExports, SizesBeyondWhatTheProcessCanAddressAllocateNothing) {
  // In the 32-bit build INT_MAX ints do not fit the address space: the row must stay empty.
  if (sizeof(void*) == 8) GTEST_SKIP() << "the 64-bit heap may grant it";
  setSize(env, nullptr, 4, INT_MAX);
  set(env, nullptr, 4, INT_MAX - 1, 9);
  EXPECT_EQ(get(env, nullptr, 4, INT_MAX - 1), 0);
  EXPECT_EQ(get(env, nullptr, 4, 0), 0);
}
