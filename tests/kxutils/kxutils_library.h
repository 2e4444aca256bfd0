// The built host-services library loaded into a test program, its registry exports looked up by the
// names a JVM of the program's width asks for, to be called with a JNI host's environment as that JVM
// calls them (each call in a local frame of its own).
#pragma once

#include <windows.h>

#include <jni.h>

#include <string>

#include "jni_export_name.h"
#include "jni_host.h"

class KxUtilsLibrary {
public:
  using RegGet = jstring(JNICALL*)(JNIEnv*, jclass, jstring root, jstring subKey, jstring valueName);
  using RegSet = jboolean(JNICALL*)(JNIEnv*, jclass, jstring root, jstring subKey, jstring valueName, jstring value,
                                    jstring type);
  using RegSetBinary = jboolean(JNICALL*)(JNIEnv*, jclass, jstring root, jstring subKey, jstring valueName,
                                          jbyteArray data, jint length, jstring type);
  using RegCreateKey = jboolean(JNICALL*)(JNIEnv*, jclass, jstring root, jstring subKey);
  using RegDeleteKey = jboolean(JNICALL*)(JNIEnv*, jclass, jstring root, jstring subKey, jstring keyName);
  using RegDeleteValue = jboolean(JNICALL*)(JNIEnv*, jclass, jstring root, jstring subKey, jstring valueName);
  using RegGetChildren = jobjectArray(JNICALL*)(JNIEnv*, jclass, jstring root, jstring subKey);

  explicit KxUtilsLibrary(const std::string& path) : module_(LoadLibraryA(path.c_str())) {}
  ~KxUtilsLibrary() {
    if (module_) FreeLibrary(module_);
  }
  KxUtilsLibrary(const KxUtilsLibrary&) = delete;
  KxUtilsLibrary& operator=(const KxUtilsLibrary&) = delete;

  // True when the library loaded and carries every registry export.
  bool complete() const {
    return regGet && regSet && regSetBinary && regCreateKey && regDeleteKey && regDeleteValue && regGetChildren;
  }

  // A method of ommel.hidden.KXNativeAPI whose arguments take argumentBytes on the 32-bit stack;
  // null when the library is missing or lacks it.
  template <typename F> jnihost::NativeMethod<F> method(const char* name, int argumentBytes) const {
    if (!module_) return nullptr;
    const std::string exported = jniExportName(std::string("Java_ommel_hidden_KXNativeAPI_") + name, argumentBytes);
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module_, exported.c_str())));
  }

private:
  HMODULE module_;

public:
  const jnihost::NativeMethod<RegGet> regGet = method<RegGet>("regGet", 20);
  const jnihost::NativeMethod<RegSet> regSet = method<RegSet>("regSet", 28);
  const jnihost::NativeMethod<RegSetBinary> regSetBinary = method<RegSetBinary>("regSetBinary", 32);
  const jnihost::NativeMethod<RegCreateKey> regCreateKey = method<RegCreateKey>("regCreateKey", 16);
  const jnihost::NativeMethod<RegDeleteKey> regDeleteKey = method<RegDeleteKey>("regDeleteKey", 20);
  const jnihost::NativeMethod<RegDeleteValue> regDeleteValue = method<RegDeleteValue>("regDeleteValue", 20);
  const jnihost::NativeMethod<RegGetChildren> regGetChildren = method<RegGetChildren>("regGetChildren", 16);
};
