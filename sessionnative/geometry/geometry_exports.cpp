// Exports of com.nvk.utils.NativeUtils for monitors, DPI and desktop geometry. Objects from Java
// that are null or of another class leave everything unchanged (getMonitorSizes answers null).
#include <jni.h>

#include <cstdio>

#include "frame/debug_log.h"
#include "geometry/display_devices.h"
#include "geometry/dpi.h"
#include "geometry/virtual_desktop.h"
#include "jni_support.h"

using kxjni::LocalRef;

namespace {

// java/awt/Point and its fields, looked up on each call: identifiers kept from an earlier call
// cannot be checked against the JavaVM that gave them, and they are only valid on a Point.
struct PointClass {
  // Null when java/awt/Point cannot be found; readPoint then answers false.
  LocalRef<jclass> cls;
  jfieldID x = nullptr;
  jfieldID y = nullptr;
};

// False (nothing read) for a null object or one that is no Point.
bool readPoint(JNIEnv* env, jobject point, PointClass& cls, jint& x, jint& y) {
  if (!point || !cls.cls) return false;
  // Looked up before the instance check; once the object passes that check it carries these
  // fields, so the reads that follow are valid.
  cls.x = kxjni::fieldId(env, cls.cls.get(), "x", "I");
  cls.y = kxjni::fieldId(env, cls.cls.get(), "y", "I");
  if (!cls.x || !cls.y || !env->IsInstanceOf(point, cls.cls.get())) return false;
  x = env->GetIntField(point, cls.x);
  y = env->GetIntField(point, cls.y);
  return true;
}

void convertPoint(JNIEnv* env, jobject point, bool (*conversion)(int32_t&, int32_t&)) {
  // Found anew on each call and released when cls goes out of scope.
  PointClass cls{LocalRef<jclass>(env, kxjni::findClass(env, "java/awt/Point"))};
  jint x = 0;
  jint y = 0;
  if (!readPoint(env, point, cls, x, y)) return;
  // Working copies: the Point is written back only when the conversion succeeds, so a refusal
  // leaves it as it was.
  int32_t convertedX = x;
  int32_t convertedY = y;
  if (!conversion(convertedX, convertedY)) return;
  // Uses the field identifiers that readPoint filled in.
  env->SetIntField(point, cls.x, convertedX);
  env->SetIntField(point, cls.y, convertedY);
}

bool setRectangle(JNIEnv* env, jobject monitor, const char* field, const DesktopRect& rect) {
  // Fills the Rectangle already held in the field rather than making one; a null field makes the
  // answer false.
  LocalRef<jobject> rectangle(env, kxjni::getObject(env, monitor, field, "Ljava/awt/Rectangle;"));
  // Width and height come from the exclusive edges: left -1920 and right 0 give width 1920.
  return rectangle && kxjni::setInt(env, rectangle.get(), "x", rect.left) &&
         kxjni::setInt(env, rectangle.get(), "y", rect.top) &&
         kxjni::setInt(env, rectangle.get(), "width", rect.width()) &&
         kxjni::setInt(env, rectangle.get(), "height", rect.height());
}

bool setString(JNIEnv* env, jobject monitor, const char* field, const std::string& text) {
  LocalRef<jstring> value(env, kxjni::newStringUtf(env, text.c_str()));
  return value && kxjni::setObject(env, monitor, field, "Ljava/lang/String;", value.get());
}

bool fillMonitor(JNIEnv* env, jobject monitor, const MonitorSize& size) {
  // Stops at the first field that cannot be set, leaving the later ones untouched.
  return setRectangle(env, monitor, "bounds", size.bounds) &&
         setRectangle(env, monitor, "logicalBounds", size.logicalBounds) &&
         setString(env, monitor, "monitorName", size.monitorName) &&
         setString(env, monitor, "adapterName", size.adapterName) &&
         kxjni::setInt(env, monitor, "adapter", size.adapter);
}

} // namespace

extern "C" {

JNIEXPORT jobjectArray JNICALL Java_com_nvk_utils_NativeUtils_getMonitorSizes(JNIEnv* env, jclass) {
  LocalRef<jclass> monitorClass(env, kxjni::findClass(env, "com/nvk/utils/NativeUtilsMonitor"));
  LocalRef<jclass> rectangleClass(env, kxjni::findClass(env, "java/awt/Rectangle"));
  // Both classes are checked up front, so no monitor is enumerated when Java cannot receive the
  // result.
  if (!monitorClass || !rectangleClass) {
    debugLog("[NativeUtils] getMonitorSizes: NativeUtilsMonitor or Rectangle class not found\n");
    return nullptr;
  }
  // Adapters and the monitor table are read afresh on every call.
  const std::vector<MonitorSize> sizes = monitorSizesOf(desktopAdapters(), monitorTable());
  // The array's slots stay null until the loop fills them.
  LocalRef<jobjectArray> monitors(env,
                                  env->NewObjectArray(static_cast<jsize>(sizes.size()), monitorClass.get(), nullptr));
  if (!monitors) {
    // A failed allocation answers null to Java.
    kxjni::clearException(env);
    return nullptr;
  }
  for (size_t i = 0; i < sizes.size(); ++i) {
    LocalRef<jobject> monitor(env, kxjni::newObject(env, monitorClass.get()));
    // A single monitor that cannot be built or filled makes the whole answer null, not a shorter
    // array.
    if (!monitor || !fillMonitor(env, monitor.get(), sizes[i])) {
      debugLog("[NativeUtils] getMonitorSizes: NativeUtilsMonitor cannot be filled\n");
      return nullptr;
    }
    // Each element's local reference is released by its LocalRef as the pass ends, so local
    // references do not pile up across many monitors.
    env->SetObjectArrayElement(monitors.get(), static_cast<jsize>(i), monitor.get());
  }
  // Ownership of the array's local reference passes to the return, so it is not freed here.
  return monitors.release();
}

// Each of these four getters calls logicalDesktop on its own, so the values come from separate
// reads.
JNIEXPORT jint JNICALL Java_com_nvk_utils_NativeUtils_getLogicalDesktopX(JNIEnv*, jclass) {
  return logicalDesktop().left;
}
JNIEXPORT jint JNICALL Java_com_nvk_utils_NativeUtils_getLogicalDesktopY(JNIEnv*, jclass) {
  return logicalDesktop().top;
}
JNIEXPORT jint JNICALL Java_com_nvk_utils_NativeUtils_getLogicalDesktopW(JNIEnv*, jclass) {
  return logicalDesktop().width();
}
JNIEXPORT jint JNICALL Java_com_nvk_utils_NativeUtils_getLogicalDesktopH(JNIEnv*, jclass) {
  return logicalDesktop().height();
}

// As with the logical getters, each one calls virtualDesktop separately.
JNIEXPORT jint JNICALL Java_com_nvk_utils_NativeUtils_getVirtualDesktopX(JNIEnv*, jclass) {
  return virtualDesktop().left;
}
JNIEXPORT jint JNICALL Java_com_nvk_utils_NativeUtils_getVirtualDesktopY(JNIEnv*, jclass) {
  return virtualDesktop().top;
}
JNIEXPORT jint JNICALL Java_com_nvk_utils_NativeUtils_getVirtualDesktopW(JNIEnv*, jclass) {
  return virtualDesktop().width();
}
JNIEXPORT jint JNICALL Java_com_nvk_utils_NativeUtils_getVirtualDesktopH(JNIEnv*, jclass) {
  return virtualDesktop().height();
}

// The Point is converted in place; on any failure it stays as given.
JNIEXPORT void JNICALL Java_com_nvk_utils_NativeUtils_logicalToPhysicalPoint(JNIEnv* env, jclass, jobject point) {
  convertPoint(env, point, logicalToPhysical);
}

JNIEXPORT void JNICALL Java_com_nvk_utils_NativeUtils_physicalToLogicalPoint(JNIEnv* env, jclass, jobject point) {
  convertPoint(env, point, physicalToLogical);
}

JNIEXPORT void JNICALL Java_com_nvk_utils_NativeUtils_setDPIAware(JNIEnv*, jclass) { setProcessDpiAware(); }

// A diagnostic: the display devices on standard output.
JNIEXPORT jint JNICALL Java_com_nvk_utils_NativeUtils_test(JNIEnv* env, jclass, jobject point) {
  PointClass cls{LocalRef<jclass>(env, kxjni::findClass(env, "java/awt/Point"))};
  jint x = 0;
  jint y = 0;
  readPoint(env, point, cls, x, y); // read as the Java side expects, not used
  // Adapters are listed even without a monitor or readable settings; unread settings print as
  // zeros.
  for (const DesktopAdapter& adapter : desktopAdapters()) {
    // This printf ends without a line break, so each adapter comes out as one line together with
    // the next.
    std::printf("Found screen: %s on %s, adapter %d.",
                adapter.hasMonitor ? adapter.monitorDescription.c_str() : "Dummy Monitor", adapter.description.c_str(),
                adapter.index);
    const DesktopRect& rect = adapter.physical;
    std::printf("Got a monitor %d %d %d %d\n", static_cast<int>(rect.left), static_cast<int>(rect.top),
                static_cast<int>(rect.width()), static_cast<int>(rect.height()));
  }
  std::fflush(stdout);
  // Always answers 0.
  return 0;
}

} // extern "C"
