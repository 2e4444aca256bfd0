// The cursor exports with real cursors shown by a test window under the pointer: colour,
// monochrome and alpha pictures as the remote side receives them, and the change check.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "cursor_description.h"
#include "jni_host.h"
#include "recording_window.h"
#include "session_exports.h"
#include "wine_process.h"

namespace {

// Cursor width and height in pixels. The pixel checks below assume the export returns the cursor
// at exactly this size.
constexpr int kSize = 32;

using GetCursorExport = jint(JNICALL*)(JNIEnv*, jclass, jobject);

// 32-bit FNV-1a, the hash the export's signature field is checked against. It starts from the
// offset basis, then for each byte XORs it in and multiplies by the FNV prime, wrapping modulo
// 2^32. Empty input returns the basis unchanged.
uint32_t fnv1a(const std::vector<uint8_t>& bytes) {
  uint32_t hash = 0x811C9DC5u;
  for (const uint8_t b : bytes) hash = (hash ^ b) * 16777619u;
  return hash;
}

// A 1-bit bitmap of kSize x rows whose pixel is set where `set` says.
HBITMAP monochromeBitmap(int rows, const std::function<bool(int x, int y)>& set) {
  // This stride holds only while kSize is a multiple of 16, because CreateBitmap expects each row
  // padded to a 16-bit word.
  const int stride = kSize / 8; // whole 16-bit words per line for kSize 32
  std::vector<uint8_t> bits(static_cast<size_t>(stride) * rows);
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < kSize; ++x)
      if (set(x, y)) bits[y * stride + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
  return CreateBitmap(kSize, rows, 1, 1, bits.data());
}

// A 32-bit top-down DIB section holding `argb`.
HBITMAP colourBitmap(const std::function<uint32_t(int x, int y)>& argb) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = kSize;
  // A negative height makes the section top-down, so row y starts at y * kSize in the loop below.
  info.bmiHeader.biHeight = -kSize;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) static_cast<uint32_t*>(bits)[y * kSize + x] = argb(x, y);
  return bitmap;
}

// FALSE asks for a cursor, so the hot spot is used. With no colour bitmap the mask holds AND rows
// above XOR rows, which is why the monochrome case builds a mask twice kSize high. Both bitmaps
// are deleted once the cursor has been made from them.
HCURSOR makeCursor(HBITMAP mask, HBITMAP colour, DWORD hotX, DWORD hotY) {
  ICONINFO info{FALSE, hotX, hotY, mask, colour};
  const HCURSOR cursor = CreateIconIndirect(&info);
  DeleteObject(mask);
  if (colour) DeleteObject(colour);
  return cursor;
}

struct CursorCase {
  const char* name;
  HCURSOR cursor;
  int hotX;
  int hotY;
  std::function<uint32_t(int x, int y)> expected; // 0xAARRGGBB
};

std::vector<CursorCase> cursorCases() {
  std::vector<CursorCase> cases;
  // Left half shows the screen through (AND set, nothing XORed: white without alpha), right half red.
  const auto leftHalf = [](int x, int) { return x < kSize / 2; };
  // The colour bitmap's top byte is 0 everywhere, so the opaque 0xFF on the red half can only come
  // from the clear AND bits there.
  cases.push_back({"colour",
                   makeCursor(monochromeBitmap(kSize, leftHalf),
                              colourBitmap([&](int x, int y) { return leftHalf(x, y) ? 0u : 0x00FF0000u; }), 5, 7),
                   5, 7, [&](int x, int y) { return leftHalf(x, y) ? 0x00FFFFFFu : 0xFFFF0000u; }});
  // AND mask on top (top half set), XOR mask below it (left quarter set).
  cases.push_back(
      {"monochrome",
       makeCursor(monochromeBitmap(2 * kSize, [](int x, int y) { return y < kSize ? y < kSize / 2 : x < kSize / 4; }),
                  nullptr, 1, 2),
       1, 2, [](int x, int y) {
         // AND and XOR both set inverts the screen: white XOR white gives transparent 0x00000000,
         // as at pixel (3, 5). At pixel (20, 20) neither bit is set, giving opaque black
         // 0xFF000000.
         const bool andSet = y < kSize / 2;
         const bool xorSet = x < kSize / 4;
         if (andSet) return xorSet ? 0x00000000u : 0x00FFFFFFu;
         return xorSet ? 0xFFFFFFFFu : 0xFF000000u;
       }});
  // Its own alpha: a shadow fading to the right, fully transparent in the first column.
  const auto shaded = [](int x, int y) {
    // Alpha is x * 8, from 0 in column 0 to 248 in column 31. Blue is y * 4, at most 124, so no
    // channel spills into its neighbour.
    return (static_cast<uint32_t>(x * 8) << 24) | 0x00204000u | static_cast<uint32_t>(y * 4);
  };
  // With the AND mask all clear, the expected picture is the input itself: a cursor with alpha of
  // its own must come out unchanged.
  cases.push_back({"alpha",
                   makeCursor(monochromeBitmap(kSize, [](int, int) { return false; }), colourBitmap(shaded), 16, 16),
                   16, 16, shaded});
  return cases;
}

class CursorExports : public ::testing::Test {
protected:
  CursorExports() {
    // Faults are collected instead of ending the test, so TearDown reports the first one after the
    // exports have run.
    host.setFaultHandler([this](const std::string& message) { faults.push_back(message); });
    defineCursorDescription(host);
    SetCursorPos(300, 250);
    window.activate();
  }
  void TearDown() override {
    // gtest evaluates the streamed message only when the expectation fails, so faults.front() is
    // read only on a non-empty list.
    EXPECT_TRUE(faults.empty()) << faults.front();
    EXPECT_FALSE(host.exceptionPending()) << host.pendingExceptionClass();
  }

  // Shows the cursor in the window under the pointer and waits until it is the current one.
  bool show(HCURSOR cursor) {
    window.showCursor(cursor);
    // At most 400 tries 5 ms apart, about two seconds, before show() returns false and the
    // caller's assertion fails.
    for (int i = 0; i < 400; ++i) {
      CURSORINFO info{};
      info.cbSize = sizeof(info);
      if (GetCursorInfo(&info) && info.hCursor == cursor) return true;
      // A small move makes the window set its cursor again.
      SetCursorPos(300 + i % 2, 250);
      Sleep(5);
    }
    return false;
  }

  std::vector<uint8_t> data(jobject description) {
    // A null array gives an empty vector, which the size assertion in the test then reports.
    const auto array = static_cast<jbyteArray>(host.fieldValue(description, "data").l);
    if (!array) return {};
    std::vector<uint8_t> bytes(static_cast<size_t>(env->GetArrayLength(array)));
    env->GetByteArrayRegion(array, 0, static_cast<jsize>(bytes.size()), reinterpret_cast<jbyte*>(bytes.data()));
    return bytes;
  }

  // Members are initialised in declaration order. env needs host already built, and both exports
  // need library already loaded.
  const SessionLibrary library{windowsPathOf(KX_SESSION_DLL)};
  jnihost::Host host;
  JNIEnv* env = host.env();
  std::vector<std::string> faults;
  RecordingWindow& window = testWindow();
  const jnihost::NativeMethod<GetCursorExport> getCursor =
      library.method<GetCursorExport>("NativeScreenUtil", "getCursor", 12);
  const jnihost::NativeMethod<SessionLibrary::NoArguments<jboolean>> cursorHasChanged =
      library.method<SessionLibrary::NoArguments<jboolean>>("NativeScreenUtil", "cursorHasChanged", 8);
};

} // namespace

TEST_F(CursorExports, PicturesOfColourMonochromeAndAlphaCursors) {
  ASSERT_NE(getCursor, nullptr);
  for (const CursorCase& c : cursorCases()) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(c.cursor, nullptr);
    ASSERT_TRUE(show(c.cursor));
    const jobject description = host.newObject(kCursorClass);
    ASSERT_EQ(getCursor(env, nullptr, description), 0);
    EXPECT_EQ(host.fieldValue(description, "width").d, kSize);
    EXPECT_EQ(host.fieldValue(description, "height").d, kSize);
    EXPECT_EQ(host.fieldValue(description, "hotSpotX").d, c.hotX);
    EXPECT_EQ(host.fieldValue(description, "hotSpotY").d, c.hotY);
    // Four bytes per pixel: 32 * 32 * 4 is 4096.
    EXPECT_EQ(host.fieldValue(description, "dataLength").j, kSize * kSize * 4);
    EXPECT_EQ(host.fieldValue(description, "pixelFormat").b, 1);
    const std::vector<uint8_t> bytes = data(description);
    ASSERT_EQ(bytes.size(), static_cast<size_t>(kSize * kSize * 4));
    // The signature is an int field, so it is compared as unsigned against the hash of the bytes
    // actually delivered.
    EXPECT_EQ(static_cast<uint32_t>(host.fieldValue(description, "signature").i), fnv1a(bytes));
    int wrong = 0;
    for (int y = 0; y < kSize; ++y) {
      for (int x = 0; x < kSize; ++x) {
        uint32_t pixel = 0;
        // On this little-endian platform, copying the four bytes into a uint32_t reads the pixel
        // as 0xAARRGGBB, the form of the expected values.
        std::memcpy(&pixel, &bytes[(y * kSize + x) * 4], 4);
        // Every mismatch is counted, but only the first three are reported. A wholly wrong picture
        // therefore adds three messages, not 1024.
        if (pixel != c.expected(x, y) && wrong++ < 3)
          ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << std::hex << pixel << ", not " << c.expected(x, y);
      }
    }
    EXPECT_EQ(wrong, 0);

    // A second read of the unchanged cursor must give the same signature.
    const jobject again = host.newObject(kCursorClass);
    ASSERT_EQ(getCursor(env, nullptr, again), 0);
    EXPECT_EQ(host.fieldValue(again, "signature").i, host.fieldValue(description, "signature").i);
  }
  window.showCursor(nullptr);
}

TEST_F(CursorExports, HiddenCursorIsNoCursorAndLeavesTheObjectAlone) {
  const CursorCase colour = cursorCases().front();
  ASSERT_TRUE(show(colour.cursor));
  // ShowCursor moves a display counter. It is raised again on the same thread below, so later
  // tests see the cursor.
  window.onWindowThread([] { ShowCursor(FALSE); });
  const jobject description = host.newObject(kCursorClass);
  // -1 means no cursor. Nothing is written, so the fresh object keeps width 0 and a null data
  // array.
  EXPECT_EQ(getCursor(env, nullptr, description), -1);
  EXPECT_EQ(host.fieldValue(description, "width").d, 0);
  EXPECT_EQ(host.fieldValue(description, "data").l, nullptr);
  window.onWindowThread([] { ShowCursor(TRUE); });
  window.showCursor(nullptr);
}

TEST_F(CursorExports, CursorHasChangedAnswersOnceForEachNewCursor) {
  ASSERT_NE(cursorHasChanged, nullptr);
  const std::vector<CursorCase> cases = cursorCases();
  ASSERT_TRUE(show(cases[0].cursor));
  // The result is ignored: this call only makes the colour cursor the last one seen.
  cursorHasChanged(env, nullptr);
  EXPECT_FALSE(cursorHasChanged(env, nullptr));
  ASSERT_TRUE(show(cases[1].cursor));
  // The new cursor is reported once; asking again straight after gives false.
  EXPECT_TRUE(cursorHasChanged(env, nullptr));
  EXPECT_FALSE(cursorHasChanged(env, nullptr));
  window.showCursor(nullptr);
}
