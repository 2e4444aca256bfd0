// The registry exports of ommel.hidden.KXNativeAPI: Java text in, the registry functions beneath,
// Java values out. A null Java string makes the call fail by value.
#include <jni.h>

#include <limits>
#include <string>
#include <vector>

#include "frame/string_array.h"
#include "frame/trace_log.h"
#include "registry/registry_access.h"

namespace {

// The bytes of a Java string, copied so the JVM's buffer is released at once.
bool textOf(JNIEnv* env, jstring text, std::string& out) {
  if (!text) return false;
  const char* chars = env->GetStringUTFChars(text, nullptr);
  if (!chars) return false;
  out = chars;
  env->ReleaseStringUTFChars(text, chars);
  return true;
}

// The first `length` bytes of a Java byte array, copied; false when the array is null or shorter.
bool bytesOf(JNIEnv* env, jbyteArray array, jint length, std::vector<unsigned char>& out) {
  if (!array || length < 0 || length > env->GetArrayLength(array)) return false;
  out.resize(static_cast<size_t>(length));
  if (length > 0) env->GetByteArrayRegion(array, 0, length, reinterpret_cast<jbyte*>(out.data()));
  return !env->ExceptionCheck();
}

bool keyOf(JNIEnv* env, jstring root, jstring subKey, RegistryKeyPath& key) {
  return textOf(env, root, key.root) && textOf(env, subKey, key.subKey);
}

jboolean javaBoolean(bool value) { return value ? JNI_TRUE : JNI_FALSE; }

} // namespace

extern "C" {

JNIEXPORT jstring JNICALL Java_ommel_hidden_KXNativeAPI_regGet(JNIEnv* env, jclass, jstring root, jstring subKey,
                                                               jstring valueName) {
  traceLog("regGet", "Start");
  RegistryKeyPath key;
  std::string name, value;
  if (keyOf(env, root, subKey, key) && textOf(env, valueName, name)) value = registryGet(key, name);
  jstring result = env->NewStringUTF(value.c_str());
  traceLog("regGet", "End");
  return result;
}

JNIEXPORT jboolean JNICALL Java_ommel_hidden_KXNativeAPI_regSet(JNIEnv* env, jclass, jstring root, jstring subKey,
                                                                jstring valueName, jstring value, jstring type) {
  traceLog("RegSet", "Start");
  RegistryKeyPath key;
  std::string name, text, typeName;
  bool written = false;
  if (keyOf(env, root, subKey, key) && textOf(env, valueName, name) && textOf(env, value, text) &&
      textOf(env, type, typeName))
    written = registrySet(key, name, text, typeName);
  traceLog("RegSet", "End");
  return javaBoolean(written);
}

JNIEXPORT jboolean JNICALL Java_ommel_hidden_KXNativeAPI_regSetBinary(JNIEnv* env, jclass, jstring root, jstring subKey,
                                                                      jstring valueName, jbyteArray data, jint length,
                                                                      jstring type) {
  traceLog("regSetBinary", "Start");
  RegistryKeyPath key;
  std::string name, typeName;
  bool written = false;
  if (keyOf(env, root, subKey, key) && textOf(env, valueName, name) && textOf(env, type, typeName)) {
    std::vector<unsigned char> bytes;
    // Never read past the Java array.
    if (!bytesOf(env, data, length, bytes))
      traceLog("regSetBinary", "Length %d does not fit the byte array\n", static_cast<int>(length));
    else
      written = registrySetBinary(key, name, bytes.data(), bytes.size(), typeName);
  }
  traceLog("regSetBinary", "End");
  return javaBoolean(written);
}

JNIEXPORT jboolean JNICALL Java_ommel_hidden_KXNativeAPI_regCreateKey(JNIEnv* env, jclass, jstring root,
                                                                      jstring subKey) {
  traceLog("RegCreateKey", "Start");
  RegistryKeyPath key;
  const bool created = keyOf(env, root, subKey, key) && registryCreateKey(key);
  traceLog("RegCreateKey", "End");
  return javaBoolean(created);
}

JNIEXPORT jboolean JNICALL Java_ommel_hidden_KXNativeAPI_regDeleteKey(JNIEnv* env, jclass, jstring root, jstring subKey,
                                                                      jstring keyName) {
  traceLog("regDeleteKey", "Start");
  RegistryKeyPath key;
  std::string child;
  const bool deleted = keyOf(env, root, subKey, key) && textOf(env, keyName, child) && registryDeleteKey(key, child);
  traceLog("regDeleteKey", "End");
  return javaBoolean(deleted);
}

JNIEXPORT jboolean JNICALL Java_ommel_hidden_KXNativeAPI_regDeleteValue(JNIEnv* env, jclass, jstring root,
                                                                        jstring subKey, jstring valueName) {
  traceLog("RegDeleteValue", "Start");
  RegistryKeyPath key;
  std::string name;
  const bool deleted = keyOf(env, root, subKey, key) && textOf(env, valueName, name) && registryDeleteValue(key, name);
  traceLog("RegDeleteValue", "End");
  return javaBoolean(deleted);
}

JNIEXPORT jobjectArray JNICALL Java_ommel_hidden_KXNativeAPI_regGetChildren(JNIEnv* env, jclass, jstring root,
                                                                            jstring subKey) {
  traceLog("regGetChildren", "Start");
  RegistryKeyPath key;
  jobjectArray result = nullptr;
  if (keyOf(env, root, subKey, key)) {
    const auto children = registryGetChildren(key);
    if (children && children->slots <= static_cast<size_t>(std::numeric_limits<jsize>::max()))
      result = newStringArray(env, static_cast<jsize>(children->slots));
    if (result)
      for (size_t i = 0; i < children->elements.size(); ++i)
        setStringArrayElement(env, result, static_cast<jsize>(i), children->elements[i].c_str());
  }
  traceLog("regGetChildren", "End");
  return result;
}

} // extern "C"
