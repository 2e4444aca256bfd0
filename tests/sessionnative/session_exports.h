// The built session library loaded into a test program, its exports called as a JVM calls them (each
// call in a local frame of its own) with the JNI host's environment, or directly with a null one for
// exports that leave the environment alone.
#pragma once

#include <windows.h>

#include <jni.h>

#include <string>

#include "jni_export_name.h"
#include "jni_host.h"

class SessionLibrary {
public:
  explicit SessionLibrary(const std::string& path) : module_(LoadLibraryA(path.c_str())) {}
  ~SessionLibrary() {
    if (module_) FreeLibrary(module_);
  }
  SessionLibrary(const SessionLibrary&) = delete;
  SessionLibrary& operator=(const SessionLibrary&) = delete;

  bool loaded() const { return module_ != nullptr; }

  // A method of com.nvk.utils.NativeUtils as a function of type F, whose arguments take
  // argumentBytes on the 32-bit stack; null when the library does not export it.
  template <typename F> jnihost::NativeMethod<F> nativeUtils(const char* method, int argumentBytes) const {
    const std::string name = jniExportName(std::string("Java_com_nvk_utils_NativeUtils_") + method, argumentBytes);
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module_, name.c_str())));
  }
  // One taking only the environment and the class.
  template <typename Result> using NoArguments = Result(JNICALL*)(JNIEnv*, jclass);
  template <typename Result> jnihost::NativeMethod<NoArguments<Result>> nativeUtils(const char* method) const {
    return nativeUtils<NoArguments<Result>>(method, 8);
  }

  // A native method of another class of com.nvk.utils ("NativeLogicalArray", "NativeCOMUtil", ...).
  template <typename F>
  jnihost::NativeMethod<F> method(const char* javaClass, const char* method, int argumentBytes) const {
    const std::string name =
        jniExportName(std::string("Java_com_nvk_utils_") + javaClass + "_" + method, argumentBytes);
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module_, name.c_str())));
  }

  // A method of com.nvk.utils.NativeScreenUtil, likewise.
  template <typename F> jnihost::NativeMethod<F> screenUtil(const char* name, int argumentBytes) const {
    return method<F>("NativeScreenUtil", name, argumentBytes);
  }

private:
  HMODULE module_;
};
