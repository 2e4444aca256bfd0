// The geometry exports that talk to Java, called through the JNI host: the monitor objects and the
// point conversions, and input from Java that is null or of the wrong class. Every case also checks
// that the library used JNI cleanly (no fault, nothing left acquired, no exception left pending).
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "jni_host.h"
#include "session_exports.h"
#include "wine_process.h"

using jnihost::value;

namespace {

constexpr const char* kMonitorClass = "com/nvk/utils/NativeUtilsMonitor";

// What Windows reports for one monitor, the reference each monitor object is compared against.
struct Monitor {
  std::string device;
  RECT rect;
  bool primary;
};

// EnumDisplayMonitors callback that reads each monitor's device name, rectangle and primary flag;
// a monitor whose info cannot be read is left out, and returning TRUE continues the enumeration.
BOOL CALLBACK addMonitor(HMONITOR handle, HDC, LPRECT, LPARAM context) {
  MONITORINFOEXA info{};
  info.cbSize = sizeof(info);
  if (GetMonitorInfoA(handle, &info))
    reinterpret_cast<std::vector<Monitor>*>(context)->push_back(
        {info.szDevice, info.rcMonitor, (info.dwFlags & MONITORINFOF_PRIMARY) != 0});
  return TRUE;
}

std::vector<Monitor> monitors() {
  std::vector<Monitor> found;
  EnumDisplayMonitors(nullptr, nullptr, addMonitor, reinterpret_cast<LPARAM>(&found));
  return found;
}

// Complete gives every field and a constructor; WithoutAdapterField leaves out the int adapter;
// ConstructorMakesNoRectangles keeps all fields but adds no constructor.
enum class MonitorClass { Complete, WithoutAdapterField, ConstructorMakesNoRectangles };

void defineMonitorClass(jnihost::Host& host, MonitorClass kind) {
  host.defineClass(kMonitorClass);
  for (const char* field : {"bounds", "logicalBounds"}) host.addField(kMonitorClass, field, "Ljava/awt/Rectangle;");
  for (const char* field : {"monitorName", "adapterName"}) host.addField(kMonitorClass, field, "Ljava/lang/String;");
  if (kind != MonitorClass::WithoutAdapterField) host.addField(kMonitorClass, "adapter", "I");
  // Returns before <init> is added, so nothing in this code puts Rectangle objects into bounds and
  // logicalBounds.
  if (kind == MonitorClass::ConstructorMakesNoRectangles) return;
  // Puts a new Rectangle into each bounds field; host is captured by reference, so it must outlive
  // every object made from this class.
  host.addMethod(kMonitorClass, "<init>", "()V", [&host](JNIEnv*, jobject self, const jvalue*) {
    host.setFieldValue(self, "bounds", value(host.newObject("java/awt/Rectangle")));
    host.setFieldValue(self, "logicalBounds", value(host.newObject("java/awt/Rectangle")));
    return jnihost::noValue();
  });
}

using PointExport = void(JNICALL*)(JNIEnv*, jclass, jobject);
using TestExport = jint(JNICALL*)(JNIEnv*, jclass, jobject);

class GeometryJni : public ::testing::Test {
protected:
  GeometryJni() {
    host.setFaultHandler([this](const std::string& message) { faults.push_back(message); });
  }

  void TearDown() override {
    // front() is only reached when the vector is not empty, because the message is streamed only
    // on failure.
    EXPECT_TRUE(faults.empty()) << faults.front();
    // Every acquired array or string must have been released again by the time the test ends.
    EXPECT_TRUE(host.outstandingAcquisitions().empty());
    EXPECT_FALSE(host.exceptionPending()) << host.pendingExceptionClass();
  }

  jobjectArray getMonitorSizes() {
    const auto get = library.nativeUtils<jobjectArray>("getMonitorSizes");
    // EXPECT rather than ASSERT, because ASSERT only works in functions returning void; a missing
    // export gives nullptr, which the caller's ASSERT then stops on.
    EXPECT_NE(get, nullptr);
    return get ? get(env, nullptr) : nullptr;
  }

  RECT rectangleField(jobject object, const char* name) {
    const jobject rectangle = host.fieldValue(object, name).l;
    // A null field gives {-1, -1, -1, -1}, which no monitor rectangle equals, so the comparison
    // fails instead of reading fields of null.
    if (!rectangle) return RECT{-1, -1, -1, -1};
    const jint x = host.fieldValue(rectangle, "x").i;
    const jint y = host.fieldValue(rectangle, "y").i;
    // Rectangle holds x, y, width and height while RECT holds edges, so x 1024, y 0, width 1280,
    // height 1024 becomes {1024, 0, 2304, 1024}.
    return RECT{x, y, x + host.fieldValue(rectangle, "width").i, y + host.fieldValue(rectangle, "height").i};
  }

  jobject point(jint x, jint y) {
    jobject p = host.newObject("java/awt/Point");
    host.setFieldValue(p, "x", value(x));
    host.setFieldValue(p, "y", value(y));
    return p;
  }

  // Declared before the exports, which are looked up in it during construction.
  const SessionLibrary library{windowsPathOf(KX_SESSION_DLL)};
  jnihost::Host host;
  JNIEnv* env = host.env();
  std::vector<std::string> faults;
  const jnihost::NativeMethod<PointExport> toPhysical = library.nativeUtils<PointExport>("logicalToPhysicalPoint", 12);
  const jnihost::NativeMethod<PointExport> toLogical = library.nativeUtils<PointExport>("physicalToLogicalPoint", 12);
  const jnihost::NativeMethod<TestExport> test = library.nativeUtils<TestExport>("test", 12);
};

} // namespace

// Under Wine nothing is scaled, so the primary monitor's physical bounds equal its logical ones
// (the other adapters' display settings cannot be read without RandR, see the two-screen run).
TEST_F(GeometryJni, MonitorObjectsDescribeEveryMonitor) {
  defineMonitorClass(host, MonitorClass::Complete);
  // Counting before the call shows that getMonitorSizes keeps exactly one new local reference, its
  // array, and releases the monitors, rectangles and strings it made.
  const size_t referencesBefore = host.localReferenceCount();
  const jobjectArray array = getMonitorSizes();
  ASSERT_NE(array, nullptr);
  EXPECT_EQ(host.localReferenceCount(), referencesBefore + 1) << "only the result stays referenced";

  const std::vector<Monitor> expected = monitors();
  ASSERT_EQ(env->GetArrayLength(array), static_cast<jsize>(expected.size()));
  for (jsize i = 0; i < env->GetArrayLength(array); ++i) {
    const jobject monitor = env->GetObjectArrayElement(array, i);
    ASSERT_EQ(host.classNameOf(monitor), kMonitorClass);
    const std::string adapterName = host.stringText(static_cast<jstring>(host.fieldValue(monitor, "adapterName").l));
    SCOPED_TRACE(adapterName);
    EXPECT_EQ(host.stringText(static_cast<jstring>(host.fieldValue(monitor, "monitorName").l)),
              adapterName + "\\Monitor0");
    // The last character is the display digit: \\.\DISPLAY2 gives '2' - '1' = 1; the check holds
    // only for single-digit display numbers.
    EXPECT_EQ(host.fieldValue(monitor, "adapter").i, adapterName.back() - '1') << "\\\\.\\DISPLAYn is adapter n - 1";
    const auto same = [&](const Monitor& m) { return m.device == adapterName; };
    const auto match = std::find_if(expected.begin(), expected.end(), same);
    // Monitors are paired by device name, so the check does not rely on the array's order.
    ASSERT_NE(match, expected.end());
    const RECT logical = rectangleField(monitor, "logicalBounds");
    EXPECT_TRUE(EqualRect(&logical, &match->rect));
    // Only the primary monitor's physical bounds are compared, as the comment above the test
    // explains.
    if (match->primary) {
      const RECT physical = rectangleField(monitor, "bounds");
      EXPECT_TRUE(EqualRect(&physical, &match->rect));
    }
    // Each fetched element adds a local reference; deleting it keeps the count from growing with
    // the number of monitors.
    env->DeleteLocalRef(monitor);
  }
}

TEST_F(GeometryJni, MonitorClassThatCannotBeFilledGivesNull) {
  struct Case {
    const char* name;
    bool defined;
    MonitorClass kind;
  };
  const Case cases[] = {{"class missing", false, MonitorClass::Complete},
                        {"field missing", true, MonitorClass::WithoutAdapterField},
                        {"constructor makes no rectangles", true, MonitorClass::ConstructorMakesNoRectangles}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new host per case, so a class defined for one case is not seen by the next; its faults
    // still go to the fixture's vector that TearDown checks.
    jnihost::Host fresh;
    fresh.setFaultHandler([this](const std::string& message) { faults.push_back(message); });
    JNIEnv* const freshEnv = fresh.env();
    if (c.defined) defineMonitorClass(fresh, c.kind);
    const auto get = library.nativeUtils<jobjectArray>("getMonitorSizes");
    ASSERT_NE(get, nullptr);
    const size_t referencesBefore = fresh.localReferenceCount();
    // Each class that cannot be filled must give null, leaving no local reference, pending
    // exception or acquisition behind.
    EXPECT_EQ(get(freshEnv, nullptr), nullptr);
    EXPECT_EQ(fresh.localReferenceCount(), referencesBefore);
    EXPECT_FALSE(fresh.exceptionPending()) << fresh.pendingExceptionClass();
    EXPECT_TRUE(fresh.outstandingAcquisitions().empty());
  }
}

TEST_F(GeometryJni, PointConversionsRoundTripOnEveryMonitor) {
  ASSERT_NE(toPhysical, nullptr);
  ASSERT_NE(toLogical, nullptr);
  for (const Monitor& m : monitors()) {
    SCOPED_TRACE(m.device);
    // The monitor's centre, e.g. (512, 384) for {0, 0, 1024, 768}; converting to physical and back
    // must return the same point.
    const jint x = (m.rect.left + m.rect.right) / 2;
    const jint y = (m.rect.top + m.rect.bottom) / 2;
    const jobject p = point(x, y);
    toPhysical(env, nullptr, p);
    toLogical(env, nullptr, p);
    EXPECT_EQ(host.fieldValue(p, "x").i, x);
    EXPECT_EQ(host.fieldValue(p, "y").i, y);
  }
}

// The point exports cache Point's field identifiers; they must never use them on another object.
TEST_F(GeometryJni, PointExportsLeaveNullAndOtherObjectsAlone) {
  // A class with int x and y like Point's, next to a Rectangle, which has them too; both are set
  // to 7 and 9 and must keep those values.
  host.defineClass("com/x/NotAPoint");
  host.addField("com/x/NotAPoint", "x", "I");
  host.addField("com/x/NotAPoint", "y", "I");
  const jobject rectangle = host.newObject("java/awt/Rectangle");
  const jobject lookalike = host.newObject("com/x/NotAPoint");
  for (const jobject object : {rectangle, lookalike}) {
    host.setFieldValue(object, "x", value(jint{7}));
    host.setFieldValue(object, "y", value(jint{9}));
  }
  for (const auto& convert : {toPhysical, toLogical}) {
    ASSERT_NE(convert, nullptr);
    // A real Point first, so the identifiers are cached before the other objects are passed.
    convert(env, nullptr, point(5, 5)); // the identifiers are cached now
    for (const jobject object : {jobject{nullptr}, rectangle, lookalike}) {
      convert(env, nullptr, object);
      // A null object has no fields to read back; it must only cause no fault and no pending
      // exception.
      if (!object) continue;
      EXPECT_EQ(host.fieldValue(object, "x").i, 7);
      EXPECT_EQ(host.fieldValue(object, "y").i, 9);
    }
  }
  ASSERT_NE(test, nullptr);
  // The test export must return 0 for null, for a Rectangle and for a real Point alike.
  for (const jobject object : {jobject{nullptr}, rectangle, point(1, 2)}) EXPECT_EQ(test(env, nullptr, object), 0);
}
