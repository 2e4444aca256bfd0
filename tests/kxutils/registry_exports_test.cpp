// The registry exports of the built library, called as a JVM of the test's width would call them:
// Java strings and arrays from the JNI host in, Java values out, the real (Wine) registry beneath.
// Every case also checks that the library used JNI cleanly: no fault, every string and array
// released, no exception left pending.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "jni_host.h"
#include "kxutils_library.h"
#include "stored_registry.h"
#include "wine_process.h"

namespace {

// A Java caller with a test key under <root>\Software, deleted with everything in it at the end.
class RegistryExports : public ::testing::TestWithParam<RootCase> {
protected:
  void SetUp() override {
    ASSERT_TRUE(library.complete());
    host.setFaultHandler([this](const std::string& message) { faults.push_back(message); });
    subKey = "Software\\" + uniqueKeyName("exports");
    ASSERT_TRUE(createKey(subKey));
  }
  void TearDown() override {
    RegDeleteTreeA(GetParam().key, subKey.c_str());
    EXPECT_TRUE(faults.empty()) << faults.front();
    EXPECT_TRUE(host.outstandingAcquisitions().empty()) << host.outstandingAcquisitions().front().function;
    EXPECT_FALSE(host.exceptionPending()) << host.pendingExceptionClass();
  }

  jstring java(const std::string& text) { return host.newString(text); }
  jstring root() { return java(GetParam().name); }
  std::string child(const std::string& name) const { return subKey + "\\" + name; }

  std::string get(const std::string& name) {
    const jstring text = library.regGet(env, nullptr, root(), java(subKey), java(name));
    EXPECT_NE(text, nullptr) << "regGet answers a String on every path";
    return host.stringText(text);
  }
  bool set(const std::string& name, const std::string& value, const std::string& type) {
    return library.regSet(env, nullptr, root(), java(subKey), java(name), java(value), java(type));
  }
  jbyteArray javaBytes(const std::vector<unsigned char>& bytes) {
    const jbyteArray array = env->NewByteArray(static_cast<jsize>(bytes.size()));
    env->SetByteArrayRegion(array, 0, static_cast<jsize>(bytes.size()), reinterpret_cast<const jbyte*>(bytes.data()));
    return array;
  }
  bool setBinary(const std::string& name, jbyteArray data, jint length, const std::string& type) {
    return library.regSetBinary(env, nullptr, root(), java(subKey), java(name), data, length, java(type));
  }
  bool createKey(const std::string& path) { return library.regCreateKey(env, nullptr, root(), java(path)); }
  bool deleteKey(const std::string& parent, const std::string& name) {
    return library.regDeleteKey(env, nullptr, root(), java(parent), java(name));
  }
  bool deleteValue(const std::string& name) {
    return library.regDeleteValue(env, nullptr, root(), java(subKey), java(name));
  }
  // The children list, null elements as nothing; nothing at all for a null array.
  std::optional<std::vector<std::optional<std::string>>> children(const std::string& path) {
    const size_t referencesBefore = host.localReferenceCount();
    const jstring rootName = root(), pathName = java(path);
    const jobjectArray array = library.regGetChildren(env, nullptr, rootName, pathName);
    EXPECT_EQ(host.localReferenceCount(), referencesBefore + 2 + (array ? 1 : 0)) << "only the result stays";
    if (!array) return std::nullopt;
    std::vector<std::optional<std::string>> elements;
    for (jsize i = 0; i < env->GetArrayLength(array); ++i) {
      const auto element = static_cast<jstring>(env->GetObjectArrayElement(array, i));
      elements.push_back(element ? std::optional<std::string>(host.stringText(element)) : std::nullopt);
    }
    return elements;
  }
  StoredValue stored(const std::string& name) const { return storedValue(GetParam().key, subKey, name); }

  const KxUtilsLibrary library{windowsPathOf(KX_KXUTILS_DLL)};
  jnihost::Host host;
  JNIEnv* env = host.env();
  std::vector<std::string> faults;
  std::string subKey;
};

using Bytes = std::vector<unsigned char>;
using Elements = std::vector<std::optional<std::string>>;

} // namespace

// Every type name, written from text and read back; numbers are stored as 4 little-endian bytes
// whatever their type, and only strings and numbers of types 4 and 11 read back as text.
TEST_P(RegistryExports, EachTypeNameRoundTripsFromText) {
  const std::string longText(20000, 'w'); // more than the first read buffer holds
  struct Case {
    const char* type;
    std::string text;
    DWORD storedType;
    Bytes storedBytes;
    std::string readBack;
  };
  const std::vector<Case> cases = {
      {"REG_SZ", "plain text", REG_SZ, bytesOf(std::string("plain text", 11)), "plain text"},
      {"REG_SZ", "", REG_SZ, {0}, ""},
      {"REG_SZ", longText, REG_SZ, bytesOf(longText + '\0'), longText},
      {"REG_EXPAND_SZ", "%SystemRoot%\\x", REG_EXPAND_SZ, bytesOf(std::string("%SystemRoot%\\x", 15)),
       "%SystemRoot%\\x"},
      {"REG_DWORD", "-1", REG_DWORD, {0xff, 0xff, 0xff, 0xff}, "-1"},
      {"REG_DWORD", "12abc", REG_DWORD, {12, 0, 0, 0}, "12"},
      {"REG_DWORD_LE", "abc", REG_DWORD, {0, 0, 0, 0}, "0"},
      {"REG_DWORD_BE", "1", REG_DWORD_BIG_ENDIAN, {1, 0, 0, 0}, ""},
      {"REG_QWORD", "-2", REG_QWORD, {0xfe, 0xff, 0xff, 0xff}, "-2"},
      {"REG_QWORD_LE", "7", REG_QWORD, {7, 0, 0, 0}, "7"},
      {"REG_BINARY", "258", REG_BINARY, {2, 1, 0, 0}, ""},
      {"REG_LINK", "3", REG_LINK, {3, 0, 0, 0}, ""},
      {"REG_MULTI_SZ", "3", REG_MULTI_SZ, {3, 0, 0, 0}, ""},
      {"REG_NONE", "258", REG_NONE, {2, 1, 0, 0}, ""}, // not a name of the table: type 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    ASSERT_TRUE(set("v", c.text, c.type));
    const StoredValue value = stored("v");
    EXPECT_EQ(value.type, c.storedType);
    EXPECT_EQ(value.data, c.storedBytes);
    EXPECT_EQ(get("v"), c.readBack);
  }
  ASSERT_TRUE(set("", "default", "REG_SZ"));
  EXPECT_EQ(get(""), "default");
}

TEST_P(RegistryExports, EachTypeNameRoundTripsFromBytes) {
  struct Case {
    const char* type;
    Bytes bytes;
    DWORD storedType;
    std::string readBack;
  };
  const std::vector<Case> cases = {
      {"REG_SZ", bytesOf(std::string("abc", 4)), REG_SZ, "abc"},
      {"REG_EXPAND_SZ", bytesOf(std::string("%TEMP%", 7)), REG_EXPAND_SZ, "%TEMP%"},
      {"REG_DWORD", {0xfb, 0xff, 0xff, 0xff}, REG_DWORD, "-5"},
      {"REG_DWORD_LE", {0x34, 0x12, 0, 0}, REG_DWORD, "4660"},
      {"REG_DWORD_BE", {0, 0, 0x12, 0x34}, REG_DWORD_BIG_ENDIAN, ""},
      {"REG_QWORD", {1, 0, 0, 0, 1, 0, 0, 0}, REG_QWORD, "4294967297"},
      {"REG_QWORD_LE", {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}, REG_QWORD, "-1"},
      {"REG_BINARY", {0, 1, 2, 0xff}, REG_BINARY, ""},
      {"REG_LINK", {'l', 0, 'k', 0}, REG_LINK, ""},
      {"REG_MULTI_SZ", bytesOf(std::string("a\0b\0\0", 5)), REG_MULTI_SZ, ""},
      {"REG_UNKNOWN", {9}, REG_NONE, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    const jbyteArray data = javaBytes(c.bytes);
    ASSERT_TRUE(setBinary("b", data, static_cast<jint>(c.bytes.size()), c.type));
    const StoredValue value = stored("b");
    EXPECT_EQ(value.type, c.storedType);
    EXPECT_EQ(value.data, c.bytes);
    EXPECT_EQ(get("b"), c.readBack);
  }
}

// A length beyond the Java array is refused before anything is read or written; shorter lengths
// write that many bytes from the start, and the Java array stays as it was.
TEST_P(RegistryExports, BinaryLengthMustLieWithinTheJavaArray) {
  const Bytes bytes = {1, 2, 3, 4};
  const jbyteArray data = javaBytes(bytes);
  struct Case {
    jint length;
    bool written;
  };
  for (const Case& c :
       {Case{5, false}, Case{1 << 30, false}, Case{-1, false}, Case{4, true}, Case{2, true}, Case{0, true}}) {
    SCOPED_TRACE(c.length);
    RegDeleteKeyValueA(GetParam().key, subKey.c_str(), "b");
    EXPECT_EQ(setBinary("b", data, c.length, "REG_BINARY"), c.written);
    const StoredValue value = stored("b");
    if (!c.written) {
      EXPECT_EQ(value.result, ERROR_FILE_NOT_FOUND);
      continue;
    }
    EXPECT_EQ(value.data, Bytes(bytes.begin(), bytes.begin() + c.length));
  }
  Bytes after(bytes.size());
  env->GetByteArrayRegion(data, 0, 4, reinterpret_cast<jbyte*>(after.data()));
  EXPECT_EQ(after, bytes);
}

// Text stored without its terminator, written with the exact bytes: nothing after it comes back,
// whether the text fills the first read buffer exactly or follows a longer value in a listing.
TEST_P(RegistryExports, TextStoredWithoutTerminatorComesBackWithoutGarbage) {
  const std::string fillsReadBuffer(8192, 'r');
  const std::string fillsListBuffer(32767, 'f');
  ASSERT_EQ(storeRawValue(GetParam().key, subKey, "a_long", REG_SZ, bytesOf(std::string(40000, 'L') + '\0')),
            ERROR_SUCCESS);
  ASSERT_EQ(storeRawValue(GetParam().key, subKey, "b_short", REG_SZ, bytesOf("abc")), ERROR_SUCCESS);
  ASSERT_EQ(storeRawValue(GetParam().key, subKey, "c_read", REG_EXPAND_SZ, bytesOf(fillsReadBuffer)), ERROR_SUCCESS);
  ASSERT_EQ(storeRawValue(GetParam().key, subKey, "d_list", REG_SZ, bytesOf(fillsListBuffer)), ERROR_SUCCESS);
  // Stored as UTF-16 without a terminator; the ANSI read of the check itself would add one.
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(GetParam().key, std::wstring(subKey.begin(), subKey.end()).c_str(), 0, KEY_READ, &key),
            ERROR_SUCCESS);
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueExW(key, L"b_short", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 3 * sizeof(wchar_t));
  RegCloseKey(key);

  EXPECT_EQ(get("b_short"), "abc");
  EXPECT_EQ(get("c_read"), fillsReadBuffer);
  EXPECT_EQ(get("d_list"), fillsListBuffer);
  const auto listed = children(subKey);
  ASSERT_TRUE(listed.has_value());
  EXPECT_EQ(*listed,
            (Elements{"--------------", "a_long-|-|-|1-|-|-|" + std::string(40000, 'L'), "b_short-|-|-|1-|-|-|abc",
                      "c_read-|-|-|2-|-|-|" + fillsReadBuffer, "d_list-|-|-|1-|-|-|" + fillsListBuffer}));
}

TEST_P(RegistryExports, MissingKeysAndValuesGiveTheFailureValues) {
  const std::string missing = child("missing");
  const jbyteArray data = javaBytes({1});
  EXPECT_EQ(host.stringText(library.regGet(env, nullptr, root(), java(missing), java("v"))), "");
  EXPECT_EQ(get("no such value"), "");
  EXPECT_FALSE(library.regSet(env, nullptr, root(), java(missing), java("v"), java("1"), java("REG_SZ")));
  EXPECT_FALSE(keyExists(GetParam().key, missing)) << "regSet never creates the key";
  EXPECT_FALSE(library.regSetBinary(env, nullptr, root(), java(missing), java("v"), data, 1, java("REG_BINARY")));
  EXPECT_FALSE(library.regDeleteValue(env, nullptr, root(), java(missing), java("v")));
  EXPECT_FALSE(deleteValue("no such value"));
  EXPECT_FALSE(deleteKey(missing, "child"));
  EXPECT_FALSE(deleteKey(subKey, "no such child"));
  EXPECT_FALSE(children(missing).has_value());

  for (const char* wrongRoot : {"hklm", "hkcu", "HKEY_NOWHERE", ""}) {
    SCOPED_TRACE(wrongRoot);
    EXPECT_EQ(host.stringText(library.regGet(env, nullptr, java(wrongRoot), java(subKey), java(""))), "");
    EXPECT_FALSE(library.regSet(env, nullptr, java(wrongRoot), java(subKey), java("v"), java("1"), java("REG_SZ")));
    EXPECT_FALSE(library.regCreateKey(env, nullptr, java(wrongRoot), java(child("new"))));
    EXPECT_EQ(library.regGetChildren(env, nullptr, java(wrongRoot), java(subKey)), nullptr);
  }

  ASSERT_TRUE(createKey(missing));
  EXPECT_TRUE(createKey(missing)) << "also when it exists";
  EXPECT_TRUE(library.regSet(env, nullptr, root(), java(missing), java("v"), java("now"), java("REG_SZ")));
  EXPECT_EQ(host.stringText(library.regGet(env, nullptr, root(), java(missing), java("v"))), "now");
}

TEST_P(RegistryExports, ChildrenListSubKeysTheSeparatorAndValues) {
  EXPECT_EQ(children(subKey), Elements{"--------------"});

  ASSERT_TRUE(createKey(child("A")));
  ASSERT_TRUE(createKey(child("B\\deeper")));
  ASSERT_TRUE(set("x", "y", "REG_SZ"));
  EXPECT_EQ(children(subKey), (Elements{"A", "B", "--------------", "x-|-|-|1-|-|-|y"}));

  ASSERT_TRUE(setBinary("blob", javaBytes({9, 9}), 2, "REG_BINARY"));
  ASSERT_TRUE(set("d", "-5", "REG_DWORD"));
  ASSERT_TRUE(setBinary("q", javaBytes({2, 0, 0, 0, 1, 0, 0, 0}), 8, "REG_QWORD"));
  EXPECT_EQ(children(subKey), (Elements{"A", "B", "--------------", "blob-|-|-|3-|-|-|", "d-|-|-|4-|-|-|-5",
                                        "q-|-|-|11-|-|-|2", "x-|-|-|1-|-|-|y"}));
  EXPECT_EQ(children(child("B")), (Elements{"deeper", "--------------"}));

  // Types from 0x80000000 up (device-property types) read back as the signed int Java sees.
  ASSERT_EQ(storeRawValue(GetParam().key, child("B"), "dev", 0xFFFF0012u, {1}), ERROR_SUCCESS);
  EXPECT_EQ(children(child("B")), (Elements{"deeper", "--------------", "dev-|-|-|-65518-|-|-|"}));
}

// The JVM runs out of memory while the list is made, at each element in turn: the call stops there
// (no JNI call with the error pending) and answers null, the JVM's OutOfMemoryError left for Java.
TEST_P(RegistryExports, ChildrenListStopsWhenTheJvmRunsOutOfMemory) {
  for (const char* name : {"a", "b", "c"}) ASSERT_TRUE(set(name, name, "REG_SZ"));
  const size_t allocations = 1 + 4; // the array, then its elements: the separator and three values
  for (size_t room = 0; room < allocations; ++room) {
    SCOPED_TRACE(room);
    host.runOutOfMemoryAfter(room);
    EXPECT_FALSE(children(subKey).has_value());
    EXPECT_EQ(host.pendingExceptionClass(), "java/lang/OutOfMemoryError");
    env->ExceptionClear();
    ASSERT_TRUE(faults.empty()) << faults.front();
  }
  host.runOutOfMemoryAfter(allocations);
  EXPECT_EQ(children(subKey), (Elements{"--------------", "a-|-|-|1-|-|-|a", "b-|-|-|1-|-|-|b", "c-|-|-|1-|-|-|c"}));
}

TEST_P(RegistryExports, DeletesValuesAndChildKeysButNotKeysWithSubKeys) {
  ASSERT_TRUE(set("v", "1", "REG_SZ"));
  EXPECT_TRUE(deleteValue("v"));
  EXPECT_EQ(stored("v").result, ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(deleteValue("v"));

  ASSERT_TRUE(createKey(child("parent\\child")));
  EXPECT_FALSE(deleteKey(subKey, "parent"));
  EXPECT_TRUE(keyExists(GetParam().key, child("parent\\child")));
  EXPECT_TRUE(deleteKey(child("parent"), "child"));
  EXPECT_TRUE(deleteKey(subKey, "parent"));
  EXPECT_FALSE(keyExists(GetParam().key, child("parent")));
}

// Each Java reference argument null in turn: the failure value, nothing done, no crash; the same
// call with every argument given then succeeds, so the null was the only cause.
TEST_P(RegistryExports, NullStringsAndArraysGiveTheFailureValue) {
  ASSERT_TRUE(set("v", "stored", "REG_SZ"));
  ASSERT_TRUE(createKey(child("c")));
  const jbyteArray data = javaBytes({7});
  using Args = std::vector<jobject>;
  const auto s = [](jobject o) { return static_cast<jstring>(o); };
  struct Case {
    const char* method;
    Args args;
    std::function<bool(const Args&)> succeeds;
  };
  const std::vector<Case> cases = {
      {"regGet",
       {root(), java(subKey), java("v")},
       [&](const Args& a) {
         return host.stringText(library.regGet(env, nullptr, s(a[0]), s(a[1]), s(a[2]))) == "stored";
       }},
      {"regSet",
       {root(), java(subKey), java("w"), java("1"), java("REG_SZ")},
       [&](const Args& a) {
         return library.regSet(env, nullptr, s(a[0]), s(a[1]), s(a[2]), s(a[3]), s(a[4])) == JNI_TRUE;
       }},
      {"regSetBinary",
       {root(), java(subKey), java("b"), data, java("REG_BINARY")},
       [&](const Args& a) {
         return library.regSetBinary(env, nullptr, s(a[0]), s(a[1]), s(a[2]), static_cast<jbyteArray>(a[3]), 1,
                                     s(a[4])) == JNI_TRUE;
       }},
      {"regCreateKey",
       {root(), java(child("new"))},
       [&](const Args& a) { return library.regCreateKey(env, nullptr, s(a[0]), s(a[1])) == JNI_TRUE; }},
      {"regDeleteKey",
       {root(), java(subKey), java("c")},
       [&](const Args& a) { return library.regDeleteKey(env, nullptr, s(a[0]), s(a[1]), s(a[2])) == JNI_TRUE; }},
      {"regDeleteValue",
       {root(), java(subKey), java("v")},
       [&](const Args& a) { return library.regDeleteValue(env, nullptr, s(a[0]), s(a[1]), s(a[2])) == JNI_TRUE; }},
      {"regGetChildren",
       {root(), java(subKey)},
       [&](const Args& a) { return library.regGetChildren(env, nullptr, s(a[0]), s(a[1])) != nullptr; }},
  };
  for (const Case& c : cases) {
    for (size_t i = 0; i < c.args.size(); ++i) {
      Args withNull = c.args;
      withNull[i] = nullptr;
      EXPECT_FALSE(c.succeeds(withNull)) << c.method << " argument " << i;
    }
    EXPECT_TRUE(c.succeeds(c.args)) << c.method;
  }
  EXPECT_EQ(stored("w").data, (Bytes{'1', 0}));
  EXPECT_EQ(stored("b").data, Bytes{7});
  EXPECT_TRUE(keyExists(GetParam().key, child("new")));
  EXPECT_FALSE(keyExists(GetParam().key, child("c")));
  EXPECT_EQ(stored("v").result, ERROR_FILE_NOT_FOUND);
}

INSTANTIATE_TEST_SUITE_P(Roots, RegistryExports,
                         ::testing::Values(RootCase{"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
                                           RootCase{"HKLM", HKEY_LOCAL_MACHINE}),
                         [](const auto& info) { return rootTestName(info.param); });

// Each build works in its own view: what the 32-bit build writes under HKLM\Software the 64-bit
// view sees under WOW6432Node; the 64-bit build's data stays out of the 32-bit view.
TEST(RegistryExportsView, EachBuildWritesIntoItsOwnView) {
  const KxUtilsLibrary library(windowsPathOf(KX_KXUTILS_DLL));
  ASSERT_TRUE(library.complete());
  jnihost::Host host;
  JNIEnv* env = host.env();
  const std::string name = uniqueKeyName("exportview");
  const std::string subKey = "Software\\" + name;
  const auto java = [&](const std::string& text) { return host.newString(text); };

  ASSERT_TRUE(library.regCreateKey(env, nullptr, java("HKLM"), java(subKey + "\\child")));
  ASSERT_TRUE(library.regSet(env, nullptr, java("HKLM"), java(subKey), java("width"), java("w"), java("REG_SZ")));
  const bool build32 = sizeof(void*) == 4;
  const std::string seenFrom64 = build32 ? "Software\\WOW6432Node\\" + name : subKey;
  const REGSAM otherView = build32 ? KEY_WOW64_64KEY : KEY_WOW64_32KEY;
  EXPECT_EQ(storedValue(HKEY_LOCAL_MACHINE, seenFrom64, "width", KEY_WOW64_64KEY).data, (Bytes{'w', 0}));
  EXPECT_TRUE(keyExists(HKEY_LOCAL_MACHINE, seenFrom64 + "\\child", KEY_WOW64_64KEY));
  EXPECT_FALSE(keyExists(HKEY_LOCAL_MACHINE, subKey, otherView));
  EXPECT_EQ(host.stringText(library.regGet(env, nullptr, java("HKLM"), java(subKey), java("width"))), "w");

  EXPECT_TRUE(library.regDeleteValue(env, nullptr, java("HKLM"), java(subKey), java("width")));
  EXPECT_TRUE(library.regDeleteKey(env, nullptr, java("HKLM"), java(subKey), java("child")));
  EXPECT_FALSE(keyExists(HKEY_LOCAL_MACHINE, seenFrom64 + "\\child", KEY_WOW64_64KEY));
  EXPECT_TRUE(library.regDeleteKey(env, nullptr, java("HKLM"), java("Software"), java(name)));
  EXPECT_FALSE(keyExists(HKEY_LOCAL_MACHINE, seenFrom64, KEY_WOW64_64KEY));
  EXPECT_TRUE(host.outstandingAcquisitions().empty());
}
