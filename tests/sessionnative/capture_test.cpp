// Screen capture of the built library through the JNI host, on Xvfb with windows of known colours:
// lines read back in screen order with offsets, layered windows (a colour-keyed one, a maximized one
// larger than the screen), every array export's ranges (guard values show a write outside the range,
// the host shows one outside the array), and a thousand grabs with the GDI table nearly full.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "jni_host.h"
#include "screen_windows.h"
#include "session_exports.h"
#include "wine_process.h"

namespace {

using UpdateGrab = jboolean(JNICALL*)(JNIEnv*, jclass, jint, jint, jint, jint);
using FetchLine = void(JNICALL*)(JNIEnv*, jclass, jint, jint, jint, jintArray, jint);
using RangesEqual = jboolean(JNICALL*)(JNIEnv*, jclass, jintArray, jint, jintArray, jint, jint);
using GrabInts = jint(JNICALL*)(JNIEnv*, jclass, jintArray, jint);
using GrabBytes = jint(JNICALL*)(JNIEnv*, jclass, jbyteArray, jint);

// Every guarded array starts filled with this value, so any element that no longer holds it was
// written by the export under test.
constexpr jint kGuard = 0x600DF00D;
constexpr COLORREF kRed = RGB(0xE0, 0x10, 0x10);
constexpr COLORREF kBlue = RGB(0x10, 0x20, 0xD0);
// Colour-keyed windows use this as their outer colour, and the tests expect it never to show up in
// a capture.
constexpr COLORREF kGreen = RGB(0x00, 0xFF, 0x00);
// At 16 bits per pixel only the top five bits of each channel survive.
constexpr uint32_t kColourBits = 0xF8F8F8;

} // namespace

// Each test gets a fresh JNI host and loads the library again. The exports are resolved by class,
// name and argument size, and screen-order reads use the virtual screen's size.
class Capture : public ::testing::Test {
protected:
  // Faults are recorded here instead of stopping the run, so TearDown can report the first one
  // against the test that caused it.
  Capture() {
    host.setFaultHandler([this](const std::string& message) { faults.push_back(message); });
  }
  void TearDown() override {
    // gtest only evaluates the streamed message when the expectation fails, so front() is never
    // called on an empty vector.
    EXPECT_TRUE(faults.empty()) << faults.front();
    // Every array region that a native acquired during the test must have been released by the
    // end.
    EXPECT_TRUE(host.outstandingAcquisitions().empty());
  }

  // Makes a Java int array of the given length in which every element holds kGuard.
  jintArray guardedInts(jint length) {
    jintArray array = env->NewIntArray(length);
    const std::vector<jint> guards(static_cast<size_t>(length), kGuard);
    env->SetIntArrayRegion(array, 0, length, guards.data());
    return array;
  }

  // Copies the whole Java array out, however long it is.
  std::vector<jint> contents(jintArray array) {
    std::vector<jint> values(static_cast<size_t>(env->GetArrayLength(array)));
    env->GetIntArrayRegion(array, 0, static_cast<jsize>(values.size()), values.data());
    return values;
  }

  // Screen line y from column x of the current capture, as Java pixels without the fourth byte.
  std::vector<uint32_t> line(jint x, jint y, jint count) {
    // The array starts guarded, so a column the export skips reads back as the masked guard rather
    // than as black.
    jintArray array = guardedInts(count);
    fetchLine(env, nullptr, x, y, count, array, 0);
    std::vector<uint32_t> pixels;
    // Masking drops the fourth byte and the low bits that a 16-bit screen loses, so a comparison
    // holds at either colour depth.
    for (jint value : contents(array)) pixels.push_back(static_cast<uint32_t>(value) & kColourBits);
    return pixels;
  }

  const SessionLibrary library{windowsPathOf(KX_SESSION_DLL)};
  jnihost::Host host;
  JNIEnv* env = host.env();
  std::vector<std::string> faults;
  // The size given with each name is its argument bytes at four per int or pointer: env, class and
  // four jints make 24, and fetchLine's seven arguments make 28.
  const jnihost::NativeMethod<UpdateGrab> updateGrab = library.screenUtil<UpdateGrab>("nativeUpdateGrab", 24);
  const jnihost::NativeMethod<FetchLine> fetchLine = library.screenUtil<FetchLine>("fetchLine", 28);
  const jnihost::NativeMethod<SessionLibrary::NoArguments<jboolean>> isBlank =
      library.screenUtil<SessionLibrary::NoArguments<jboolean>>("nativeIsBlank", 8);
  const jnihost::NativeMethod<RangesEqual> rangesEqual = library.screenUtil<RangesEqual>("memcmpAndMemset", 28);
  const jnihost::NativeMethod<GrabInts> grabInts = library.nativeUtils<GrabInts>("windowsNativeBitmapGrabInts", 16);
  const jnihost::NativeMethod<GrabBytes> grabBytes = library.nativeUtils<GrabBytes>("windowsNativeBitmapGrabBytes", 16);
  // Screen-order lines span the whole virtual screen, so these sizes set the width of every full
  // line read.
  const int screenWidth = GetSystemMetrics(SM_CXVIRTUALSCREEN);
  const int screenHeight = GetSystemMetrics(SM_CYVIRTUALSCREEN);
};

TEST_F(Capture, KnownWindowsComeBackInScreenOrderWithOffsets) {
  PaintedWindowSpec red;
  // The right and bottom edges are exclusive, so red covers columns 101 to 180 and rows 100 to
  // 139; column 100, column 181 and rows 99 and 140 must not be red.
  red.rect = {101, 100, 181, 140};
  red.outer = kRed;
  PaintedWindowSpec blue;
  blue.rect = {300, 200, 360, 230};
  blue.outer = kBlue;
  const PaintedWindow redWindow(red);
  const PaintedWindow blueWindow(blue);
  settle();

  // All-zero offsets take the capture with its origin at the screen's top-left corner.
  ASSERT_TRUE(updateGrab(env, nullptr, 0, 0, 0, 0));
  const std::vector<uint32_t> above = line(0, 99, screenWidth);
  const std::vector<uint32_t> top = line(0, 100, screenWidth);
  const std::vector<uint32_t> bottom = line(0, 139, screenWidth);
  const std::vector<uint32_t> below = line(0, 140, screenWidth);
  EXPECT_NE(above[120], javaRgb(kRed) & kColourBits);
  EXPECT_NE(below[120], javaRgb(kRed) & kColourBits);
  for (int x = 101; x < 181; ++x) {
    ASSERT_EQ(top[x], javaRgb(kRed) & kColourBits) << x;
    ASSERT_EQ(bottom[x], javaRgb(kRed) & kColourBits) << x;
  }
  EXPECT_NE(top[100], javaRgb(kRed) & kColourBits);
  EXPECT_NE(top[181], javaRgb(kRed) & kColourBits);
  // Row 229 is the last row of the blue window, and columns 300 to 359 are exactly its width.
  EXPECT_EQ(line(300, 229, 60), std::vector<uint32_t>(60, javaRgb(kBlue) & kColourBits));

  // The offsets move the origin of every read of this capture.
  ASSERT_TRUE(updateGrab(env, nullptr, 300, 200, 0, 0));
  // With offsets (300, 200), read (0, 0) lands on screen (300, 200), the blue window's top-left
  // pixel.
  EXPECT_EQ(line(0, 0, 60), std::vector<uint32_t>(60, javaRgb(kBlue) & kColourBits));
  // (-199, -100) plus the offsets gives screen (101, 100), the red window's top row, which runs
  // for 80 columns.
  EXPECT_EQ(line(-199, -100, 80), std::vector<uint32_t>(80, javaRgb(kRed) & kColourBits));
}

TEST_F(Capture, ColourKeyedLayeredWindowShowsWhatLiesBeneath) {
  PaintedWindowSpec blue;
  blue.rect = {200, 300, 300, 400};
  blue.outer = kBlue;
  const PaintedWindow beneath(blue);
  PaintedWindowSpec keyed;
  keyed.rect = {180, 280, 320, 420};
  keyed.outer = kGreen;
  keyed.hasInner = true;
  // inner is relative to the window's own rect, so 50 to 90 becomes 230 to 270 on the screen.
  keyed.inner = {50, 50, 90, 90}; // (230, 330) to (270, 370) on the screen
  keyed.innerColour = kRed;
  keyed.layeredColourKey = true;
  const PaintedWindow above(keyed);
  settle();

  ASSERT_TRUE(updateGrab(env, nullptr, 0, 0, 0, 0));
  const std::vector<uint32_t> middle = line(0, 350, screenWidth);
  // Column 250 lies inside the red inner square, which spans columns 230 to 269.
  EXPECT_EQ(middle[250], javaRgb(kRed) & kColourBits) << "the layered window's own pixels";
  // Column 210 is in the keyed window's green outer area and also inside the blue window beneath
  // it, which spans columns 200 to 299.
  EXPECT_EQ(middle[210], javaRgb(kBlue) & kColourBits) << "its colour key shows the window beneath";
  // Column 185 is in the green outer area but left of the blue window, so whatever lies under it
  // shows instead.
  EXPECT_NE(middle[185], javaRgb(kGreen) & kColourBits) << "the key colour itself is never captured";
  EXPECT_NE(middle[185], 0xF840F8u) << "nor the composition's fill";
}

// A maximized window is larger than the screen on every side: composing it must stay inside both
// the scratch picture and the capture.
TEST_F(Capture, MaximizedLayeredWindowIsComposedWithinTheScreen) {
  PaintedWindowSpec keyed;
  keyed.rect = {0, 0, 400, 300};
  keyed.outer = kGreen;
  keyed.hasInner = true;
  // An inner rectangle this large makes red fill the whole window, whatever size maximizing gives
  // it.
  keyed.inner = {0, 0, 4000, 4000};
  keyed.innerColour = kRed;
  keyed.layeredColourKey = true;
  keyed.maximized = true;
  const PaintedWindow maximized(keyed);
  settle();
  RECT rect{};
  GetWindowRect(maximized.handle(), &rect);
  // A negative left edge shows that the frame was pushed past the screen, which is the case this
  // test needs.
  ASSERT_LT(rect.left, 0) << "the window manager did not maximize the window";

  for (int i = 0; i < 3; ++i) ASSERT_TRUE(updateGrab(env, nullptr, 0, 0, 0, 0));
  const std::vector<uint32_t> middle = line(0, screenHeight / 2, screenWidth);
  // The screen's centre falls inside the red area, so the composed window must appear there.
  EXPECT_EQ(middle[screenWidth / 2], javaRgb(kRed) & kColourBits);
}

TEST_F(Capture, UniformScreenIsBlankUntilOnePixelDiffers) {
  PaintedWindowSpec cover;
  // The cover reaches 10 pixels past every edge, so no desktop pixel stays visible.
  cover.rect = {-10, -10, screenWidth + 10, screenHeight + 10};
  cover.outer = RGB(0x30, 0x30, 0x30);
  const PaintedWindow covering(cover);
  settle();
  ASSERT_TRUE(updateGrab(env, nullptr, 0, 0, 0, 0));
  EXPECT_TRUE(isBlank(env, nullptr));

  PaintedWindowSpec dot;
  // This one-pixel window sits on the screen's last row and last column.
  dot.rect = {screenWidth - 1, screenHeight - 1, screenWidth, screenHeight};
  // Only green differs, 0x38 against 0x30. Bit 3 still survives the 0xF8 mask, so the two stay
  // apart even at 16 bits per pixel.
  dot.outer = RGB(0x30, 0x38, 0x30);
  const PaintedWindow differing(dot);
  settle();
  ASSERT_TRUE(updateGrab(env, nullptr, 0, 0, 0, 0));
  EXPECT_FALSE(isBlank(env, nullptr));
}

TEST_F(Capture, ArrayExportsCopyNothingOutsideTheirRanges) {
  ASSERT_TRUE(updateGrab(env, nullptr, 0, 0, 0, 0));
  struct Case {
    const char* what;
    jint x, y, count, destOffset;
  };
  const jint w = screenWidth;
  // Each destination is 8 ints long. For example, offset 8 with count 1 needs element 8, and
  // 0x7FFFFFFF plus 4 wraps negative in 32 bits. From column w-2, a count of 8 runs 6 past the
  // capture's width.
  const Case cases[] = {
      {"negative count", 0, 0, -1, 0},
      {"negative destination offset", 0, 0, 4, -1},
      {"destination too short", 0, 0, 9, 0},
      {"destination offset past the end", 0, 0, 1, 8},
      {"count overflowing the offset", 0, 0, 0x7FFFFFFF, 4},
      {"count past the end of the capture", w - 2, 0, 8, 0},
      {"negative column", -1, 0, 4, 0},
      {"line below the capture", 0, screenHeight, 4, 0},
      {"line above the capture", 0, -1, 4, 0},
      {"columns overflowing 32 bits", 0x7FFFFFFF, 0, 4, 0},
  };
  for (const Case& c : cases) {
    jintArray dest = guardedInts(8);
    fetchLine(env, nullptr, c.x, c.y, c.count, dest, c.destOffset);
    // Every guard still in place means the export wrote nothing for that case.
    EXPECT_EQ(contents(dest), std::vector<jint>(8, kGuard)) << c.what;
  }
  // A null destination must be handled without a host fault, which TearDown would report.
  fetchLine(env, nullptr, 0, 0, 4, nullptr, 0);

  // a holds 4 guards and b holds 6, so matching ranges of equal length compare equal.
  jintArray a = guardedInts(4);
  jintArray b = guardedInts(6);
  struct Compare {
    jint aOffset, bOffset, count;
    jboolean equal;
  };
  // {0, 2, 4} compares a[0..3] with b[2..5], all guards, so it is equal. {0, 3, 4} would need
  // b[6], one past the end, so it gives false. The negative, count -1 and overflowing 2 +
  // 0x7FFFFFFF cases give false as well.
  for (const Compare& c : {Compare{0, 2, 4, JNI_TRUE}, Compare{0, 3, 4, JNI_FALSE}, Compare{-1, 0, 1, JNI_FALSE},
                           Compare{0, 0, -1, JNI_FALSE}, Compare{2, 0x7FFFFFFF, 2, JNI_FALSE}})
    EXPECT_EQ(rangesEqual(env, nullptr, a, c.aOffset, b, c.bOffset, c.count), c.equal)
        << c.aOffset << ", " << c.bOffset << ", " << c.count;
  // Even after the equal comparison, a keeps its guards.
  EXPECT_EQ(contents(a), std::vector<jint>(4, kGuard)) << "compared, never cleared";
  EXPECT_EQ(rangesEqual(env, nullptr, nullptr, 0, b, 0, 0), JNI_FALSE);
}

TEST_F(Capture, OneShotGrabsRefuseArraysTooSmall) {
  // The one-shot grabs are sized by the primary screen, not by the virtual screen.
  const jint width = GetSystemMetrics(SM_CXSCREEN);
  const jint height = GetSystemMetrics(SM_CYSCREEN);
  jintArray small = guardedInts(width * height - 1);
  // The refusal result is -99, and the array keeps every guard.
  EXPECT_EQ(grabInts(env, nullptr, small, 0), -99);
  EXPECT_EQ(contents(small), std::vector<jint>(static_cast<size_t>(width) * height - 1, kGuard));
  jintArray fits = guardedInts(width * height);
  // An array that fits gets one int per pixel, and the pixel count is returned.
  EXPECT_EQ(grabInts(env, nullptr, fits, 0), width * height);
  EXPECT_EQ(grabInts(env, nullptr, nullptr, 0), -99);

  // The 54 bytes are the BMP file and info headers, followed by 4 bytes per pixel; at 1024 by 768
  // that comes to 3145782.
  const jint bmpSize = 54 + width * height * 4;
  jbyteArray tooSmall = env->NewByteArray(bmpSize - 1);
  EXPECT_EQ(grabBytes(env, nullptr, tooSmall, 0), -99);
  jbyte first[2] = {};
  env->GetByteArrayRegion(tooSmall, 0, 2, first);
  // A new Java byte array starts zeroed, so a zero first byte means nothing was written.
  EXPECT_EQ(first[0], 0) << "nothing written";
  jbyteArray image = env->NewByteArray(bmpSize);
  EXPECT_EQ(grabBytes(env, nullptr, image, 0), width * height);
  env->GetByteArrayRegion(image, 0, 2, first);
  // A BMP file always begins with the bytes "BM".
  EXPECT_EQ(std::string(reinterpret_cast<char*>(first), 2), "BM");
}

// One object lost per frame would exhaust the table long before the last grab.
TEST_F(Capture, ThousandGrabsWithTheGdiTableNearlyFull) {
  PaintedWindowSpec keyed;
  keyed.rect = {100, 100, 300, 300};
  keyed.outer = kGreen;
  keyed.hasInner = true;
  keyed.inner = {20, 20, 180, 180};
  keyed.innerColour = kRed;
  keyed.layeredColourKey = true;
  const PaintedWindow layered(keyed);
  settle();
  ASSERT_TRUE(updateGrab(env, nullptr, 0, 0, 0, 0)) << "the surfaces are made before the table fills";

  std::vector<HBRUSH> filling;
  // Brushes are created until creation fails, which takes up the process's GDI handle allowance.
  for (HBRUSH brush; (brush = CreateSolidBrush(RGB(1, 2, 3))) != nullptr;) filling.push_back(brush);
  // More than a hundred brushes shows that the loop really reached the limit.
  ASSERT_GT(filling.size(), 100u);
  // Forty free handles are enough for each grab's temporary objects, but a grab that lost even one
  // per call would use them up within forty of the thousand grabs.
  constexpr size_t kHeadroom = 40;
  for (size_t i = 0; i < kHeadroom; ++i) {
    DeleteObject(filling.back());
    filling.pop_back();
  }
  int failed = 0;
  // Failures are counted rather than asserted, so the brushes are always freed before any check
  // can stop the test.
  for (int i = 0; i < 1000; ++i)
    if (!updateGrab(env, nullptr, 0, 0, 0, 0)) ++failed;
  size_t free = 0;
  // Refilling up to 50 measures the room left; if the grabs lost handles, fewer than 40 brushes
  // could be made.
  for (HBRUSH brush; free < kHeadroom + 10 && (brush = CreateSolidBrush(RGB(1, 2, 3))) != nullptr; ++free)
    filling.push_back(brush);
  // All brushes are deleted before the expectations, so a failure does not leave the table full.
  for (HBRUSH brush : filling) DeleteObject(brush);
  EXPECT_EQ(failed, 0);
  EXPECT_GE(free, kHeadroom) << "GDI objects lost during the grabs";
  // (120, 150) lies inside the red inner square, which spans screen columns and rows 120 to 279,
  // so the last grab still composed the window correctly.
  EXPECT_EQ(line(120, 150, 1)[0], javaRgb(kRed) & kColourBits);
}
