// The built session library loaded into a test program, its exports called directly. Only exports
// that leave the JNI environment alone can be called this way (no JVM stands behind the null
// environment).
#pragma once

#include <windows.h>

#include <jni.h>

#include <string>

#include "jni_export_name.h"

class SessionLibrary {
public:
  explicit SessionLibrary(const std::string& path) : module_(LoadLibraryA(path.c_str())) {}
  ~SessionLibrary() {
    if (module_) FreeLibrary(module_);
  }
  SessionLibrary(const SessionLibrary&) = delete;
  SessionLibrary& operator=(const SessionLibrary&) = delete;

  bool loaded() const { return module_ != nullptr; }

  // A method of com.nvk.utils.NativeUtils taking only the environment and the class.
  template <typename Result> using NoArguments = Result(JNICALL*)(JNIEnv*, jclass);
  template <typename Result> NoArguments<Result> nativeUtils(const char* method) const {
    const std::string name = jniExportName(std::string("Java_com_nvk_utils_NativeUtils_") + method, 8);
    return reinterpret_cast<NoArguments<Result>>(reinterpret_cast<void*>(GetProcAddress(module_, name.c_str())));
  }

private:
  HMODULE module_;
};
