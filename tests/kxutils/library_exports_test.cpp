// The built library loads and carries the registry exports under the names a JVM of its width
// looks up.
#include <windows.h>

#include <gtest/gtest.h>

#include "jni_export_name.h"
#include "wine_process.h"

TEST(LibraryExports, RegistryExportsAreFoundByTheirJniNames) {
  const HMODULE library = LoadLibraryA(windowsPathOf(KX_KXUTILS_DLL).c_str());
  ASSERT_NE(library, nullptr);
  struct Export {
    const char* method;
    int argumentBytes;
  };
  for (const Export& e :
       {Export{"regGet", 20}, Export{"regSet", 28}, Export{"regSetBinary", 32}, Export{"regCreateKey", 16},
        Export{"regDeleteKey", 20}, Export{"regDeleteValue", 20}, Export{"regGetChildren", 16}}) {
    const std::string exported =
        jniExportName(std::string("Java_ommel_hidden_KXNativeAPI_") + e.method, e.argumentBytes);
    EXPECT_NE(GetProcAddress(library, exported.c_str()), nullptr) << exported;
  }
  EXPECT_EQ(GetProcAddress(library, "JNI_OnLoad"), nullptr);
  FreeLibrary(library);
}
