// The registry exports of ommel.hidden.KXNativeAPI: Java text in, the registry functions beneath,
// Java values out. A null Java string or array makes the call fail by value.
#include <jni.h>

#include <limits>
#include <string>

#include "frame/string_array.h"
#include "frame/trace_log.h"
#include "jni_support.h"
#include "registry/registry_access.h"

namespace {

// The root and sub-key names Java gave, held until the export returns.
struct JavaKey {
  JavaKey(JNIEnv* env, jstring rootName, jstring subKeyName) : root(env, rootName), subKey(env, subKeyName) {}
  // True only when both Java strings converted, so a null root or sub-key makes each export below
  // skip the registry call and answer its failure value.
  explicit operator bool() const { return root && subKey; }
  // The path holds the two buffers' C strings, so it is good only while this JavaKey lives; each
  // export builds it inside the call that uses it.
  RegistryKeyPath path() const { return {root.c_str(), subKey.c_str()}; }

  kxjni::Utf8String root;
  kxjni::Utf8String subKey;
};

jboolean javaBoolean(bool value) { return value ? JNI_TRUE : JNI_FALSE; }

} // namespace

extern "C" {

JNIEXPORT jstring JNICALL Java_ommel_hidden_KXNativeAPI_regGet(JNIEnv* env, jclass, jstring root, jstring subKey,
                                                               jstring valueName) {
  traceLog("regGet", "Start");
  const JavaKey key(env, root, subKey);
  const kxjni::Utf8String name(env, valueName);
  std::string value;
  // When the key or the value name is null, value stays empty and Java gets an empty string, not
  // null.
  if (key && name) value = registryGet(key.path(), name.c_str());
  jstring result = env->NewStringUTF(value.c_str());
  traceLog("regGet", "End");
  return result;
}

JNIEXPORT jboolean JNICALL Java_ommel_hidden_KXNativeAPI_regSet(JNIEnv* env, jclass, jstring root, jstring subKey,
                                                                jstring valueName, jstring value, jstring type) {
  traceLog("RegSet", "Start");
  const JavaKey key(env, root, subKey);
  const kxjni::Utf8String name(env, valueName), text(env, value), typeName(env, type);
  // The && chain stops at the first failed conversion, so registrySet runs only with all four
  // texts present; the type name goes on as text for the registry layer to interpret.
  const bool written =
      key && name && text && typeName && registrySet(key.path(), name.c_str(), text.c_str(), typeName.c_str());
  traceLog("RegSet", "End");
  return javaBoolean(written);
}

JNIEXPORT jboolean JNICALL Java_ommel_hidden_KXNativeAPI_regSetBinary(JNIEnv* env, jclass, jstring root, jstring subKey,
                                                                      jstring valueName, jbyteArray data, jint length,
                                                                      jstring type) {
  traceLog("regSetBinary", "Start");
  const JavaKey key(env, root, subKey);
  const kxjni::Utf8String name(env, valueName), typeName(env, type);
  bool written = false;
  if (key && name && typeName) {
    // The Java array's elements are taken only after the names have converted, and are held until
    // the if-block ends, which is after the write.
    const kxjni::ElementArray<jbyte> bytes(env, data);
    // Never read past the Java array.
    if (!bytes.holds(0, length))
      traceLog("regSetBinary", "Length %d does not fit the byte array\n", static_cast<int>(length));
    else
      written = registrySetBinary(key.path(), name.c_str(), reinterpret_cast<const unsigned char*>(bytes.data()),
                                  static_cast<size_t>(length), typeName.c_str());
  }
  traceLog("regSetBinary", "End");
  return javaBoolean(written);
}

JNIEXPORT jboolean JNICALL Java_ommel_hidden_KXNativeAPI_regCreateKey(JNIEnv* env, jclass, jstring root,
                                                                      jstring subKey) {
  traceLog("RegCreateKey", "Start");
  const JavaKey key(env, root, subKey);
  // Short-circuit: registryCreateKey is not called for a null root or sub-key.
  const bool created = key && registryCreateKey(key.path());
  traceLog("RegCreateKey", "End");
  return javaBoolean(created);
}

JNIEXPORT jboolean JNICALL Java_ommel_hidden_KXNativeAPI_regDeleteKey(JNIEnv* env, jclass, jstring root, jstring subKey,
                                                                      jstring keyName) {
  traceLog("regDeleteKey", "Start");
  const JavaKey key(env, root, subKey);
  const kxjni::Utf8String child(env, keyName);
  // keyName names the child to delete beneath root and subKey; a null one fails before the
  // registry is touched.
  const bool deleted = key && child && registryDeleteKey(key.path(), child.c_str());
  traceLog("regDeleteKey", "End");
  return javaBoolean(deleted);
}

JNIEXPORT jboolean JNICALL Java_ommel_hidden_KXNativeAPI_regDeleteValue(JNIEnv* env, jclass, jstring root,
                                                                        jstring subKey, jstring valueName) {
  traceLog("RegDeleteValue", "Start");
  const JavaKey key(env, root, subKey);
  const kxjni::Utf8String name(env, valueName);
  const bool deleted = key && name && registryDeleteValue(key.path(), name.c_str());
  traceLog("RegDeleteValue", "End");
  return javaBoolean(deleted);
}

JNIEXPORT jobjectArray JNICALL Java_ommel_hidden_KXNativeAPI_regGetChildren(JNIEnv* env, jclass, jstring root,
                                                                            jstring subKey) {
  traceLog("regGetChildren", "Start");
  const JavaKey key(env, root, subKey);
  jobjectArray result = nullptr;
  if (key) {
    const auto children = registryGetChildren(key.path());
    // children is null-tested first; a slot count above the largest jsize leaves result null, so
    // Java gets null, as it does when the listing fails or the key is null.
    if (children && children->slots <= static_cast<size_t>(std::numeric_limits<jsize>::max()))
      result = newStringArray(env, static_cast<jsize>(children->slots));
    // Fills only elements.size() slots, and any further slots stay null: with slots 5 and three
    // elements, indices 3 and 4 are null. The result test also ends the loop once a failure has
    // dropped the array.
    for (size_t i = 0; result && i < children->elements.size(); ++i) {
      if (!setStringArrayElement(env, result, static_cast<jsize>(i), children->elements[i].c_str())) {
        // Out of memory, with the JVM's error pending for Java: a part of the list is no answer.
        env->DeleteLocalRef(result);
        // Nulling result stops the loop and makes the export return null with the JVM's exception
        // still set, unlike getRDPSessions, which clears it.
        result = nullptr;
      }
    }
  }
  traceLog("regGetChildren", "End");
  return result;
}

} // extern "C"
