// The cursor exports over a stand-in for GetCursorInfo: one that refuses a record of the wrong size,
// as Windows does (Wine takes either width's size), and one that fails. The exports are built into
// this program, so the stand-in can take GetCursorInfo's place.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cursor/cursor_info_win32.h"
#include "jni_host.h"

extern "C" {
JNIEXPORT jboolean JNICALL Java_com_nvk_utils_NativeScreenUtil_cursorHasChanged(JNIEnv*, jclass);
JNIEXPORT jint JNICALL Java_com_nvk_utils_NativeScreenUtil_getCursor(JNIEnv*, jclass, jobject);
}

namespace {

constexpr const char* kCursorClass = "com/x/CursorDescription";

HCURSOR shownCursor = nullptr; // what the readable stand-in reports as the current cursor

BOOL WINAPI readableCursorInfo(PCURSORINFO info) {
  if (!info || info->cbSize != sizeof(CURSORINFO)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  info->flags = CURSOR_SHOWING;
  info->hCursor = shownCursor;
  info->ptScreenPos = POINT{10, 10};
  return TRUE;
}

BOOL WINAPI failingCursorInfo(PCURSORINFO) {
  SetLastError(ERROR_ACCESS_DENIED);
  return FALSE;
}

class CursorRead : public ::testing::Test {
protected:
  CursorRead() {
    host.setFaultHandler([this](const std::string& message) { faults.push_back(message); });
    host.defineClass(kCursorClass);
    host.addField(kCursorClass, "signature", "I");
    for (const char* field : {"width", "height", "hotSpotX", "hotSpotY"}) host.addField(kCursorClass, field, "D");
    host.addField(kCursorClass, "dataLength", "J");
    host.addField(kCursorClass, "pixelFormat", "B");
    host.addField(kCursorClass, "data", "[B");
    shownCursor = arrow;
  }
  void TearDown() override {
    setCursorInfoReader(nullptr);
    EXPECT_TRUE(faults.empty()) << faults.front();
    EXPECT_FALSE(host.exceptionPending()) << host.pendingExceptionClass();
  }

  jnihost::Host host;
  JNIEnv* env = host.env();
  std::vector<std::string> faults;
  const HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
  const HCURSOR textCursor = LoadCursorA(nullptr, IDC_IBEAM);
};

} // namespace

// A readable cursor fills the object; a cursor that cannot be read is no cursor (-1), not a filled
// object (0), and leaves the object as it was.
TEST_F(CursorRead, GetCursorFillsTheObjectOnlyWhenTheCursorWasRead) {
  ASSERT_NE(arrow, nullptr);
  struct Case {
    const char* name;
    CursorInfoReader reader;
    jint result;
  };
  for (const Case& c : {Case{"readable", readableCursorInfo, 0}, Case{"failing", failingCursorInfo, -1}}) {
    SCOPED_TRACE(c.name);
    setCursorInfoReader(c.reader);
    const jobject description = host.newObject(kCursorClass);
    jvalue mark{};
    mark.i = 7;
    host.setFieldValue(description, "signature", mark);
    EXPECT_EQ(Java_com_nvk_utils_NativeScreenUtil_getCursor(env, nullptr, description), c.result);
    const jobject data = host.fieldValue(description, "data").l;
    if (c.result == 0) {
      const double width = host.fieldValue(description, "width").d;
      const double height = host.fieldValue(description, "height").d;
      EXPECT_GT(width, 0);
      EXPECT_EQ(host.fieldValue(description, "dataLength").j, static_cast<jlong>(width * height * 4));
      ASSERT_NE(data, nullptr);
      EXPECT_EQ(env->GetArrayLength(static_cast<jbyteArray>(data)), static_cast<jsize>(width * height * 4));
    } else {
      EXPECT_EQ(host.fieldValue(description, "signature").i, 7);
      EXPECT_EQ(host.fieldValue(description, "width").d, 0);
      EXPECT_EQ(data, nullptr);
    }
  }
}

// The change check over reads that succeed and fail: the first failure counts as a change, failures
// after it do not, and the first read after them does.
TEST_F(CursorRead, CursorHasChangedFollowsReadsAndFailures) {
  ASSERT_NE(textCursor, nullptr);
  struct Step {
    const char* name;
    CursorInfoReader reader;
    HCURSOR shown;
    bool changed;
  };
  const Step steps[] = {
      {"same cursor", readableCursorInfo, arrow, false},
      {"another cursor", readableCursorInfo, textCursor, true},
      {"first failed read", failingCursorInfo, textCursor, true},
      {"failing again", failingCursorInfo, textCursor, false},
      {"readable again", readableCursorInfo, textCursor, true},
      {"same cursor after that", readableCursorInfo, textCursor, false},
  };
  setCursorInfoReader(readableCursorInfo);
  Java_com_nvk_utils_NativeScreenUtil_cursorHasChanged(env, nullptr); // the arrow is the last cursor seen
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    setCursorInfoReader(step.reader);
    shownCursor = step.shown;
    EXPECT_EQ(Java_com_nvk_utils_NativeScreenUtil_cursorHasChanged(env, nullptr) != JNI_FALSE, step.changed);
  }
}
