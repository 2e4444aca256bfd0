// The built library loads and carries the registry exports under their JNI names.
#include <windows.h>

#include <gtest/gtest.h>

#include "wine_process.h"

TEST(LibraryExports, RegistryExportsAreFoundByTheirJniNames) {
  const HMODULE library = LoadLibraryA(windowsPathOf(KX_KXUTILS_DLL).c_str());
  ASSERT_NE(library, nullptr);
  for (const char* name :
       {"regGet", "regSet", "regSetBinary", "regCreateKey", "regDeleteKey", "regDeleteValue", "regGetChildren"}) {
    const std::string exported = std::string("Java_ommel_hidden_KXNativeAPI_") + name;
    EXPECT_NE(GetProcAddress(library, exported.c_str()), nullptr) << exported;
  }
  EXPECT_EQ(GetProcAddress(library, "JNI_OnLoad"), nullptr);
  FreeLibrary(library);
}
