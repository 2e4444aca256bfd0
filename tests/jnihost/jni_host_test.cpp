/*
 * Drives the JNI host through its JNIEnv and JavaVM tables the way library code would, and checks
 * both correct behaviour and that each misuse is reported exactly once. The fixture installs a
 * recording fault handler, so faults land in caught instead of aborting, and faultedOnce consumes
 * them one at a time; most tests end with caught.empty(), so any unexpected fault fails them.
 * Java-level errors such as bounds violations show up as pending exceptions instead and are
 * checked through pendingExceptionClass. The two death tests build their own host without the
 * fixture, so the default print-and-abort handler is in force.
 */
#include "jni_host.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>

namespace {

using jnihost::value;

// Each test gets a fresh host built on the test thread, so that thread is attached as "main" and
// env is its environment.
class JniHostTest : public ::testing::Test {
protected:
  JniHostTest() {
    // This runs in the constructor body, after host, env and caught are all built, so the handler
    // may push into caught. Once a handler records instead of aborting, the failing JNI call
    // returns zero or null and the test goes on to assert on the message.
    host.setFaultHandler([this](const std::string& message) { caught.push_back(message); });
  }

  // True when exactly one fault was reported and it contains every part.
  ::testing::AssertionResult faultedOnce(const std::vector<const char*>& parts) {
    // The count must be exactly one: zero means the misuse went unnoticed, and more means one bad
    // call set off follow-on faults. The failure lists every message so the extra ones can be
    // seen.
    if (caught.size() != 1) {
      ::testing::AssertionResult failure = ::testing::AssertionFailure() << caught.size() << " faults";
      for (const std::string& fault : caught) failure << "\n  " << fault;
      return failure;
    }
    // Each part is matched as a substring, so a test names only the pieces it cares about. The
    // first missing part fails the check, and the failure carries the whole message.
    for (const char* part : parts)
      if (caught[0].find(part) == std::string::npos) return ::testing::AssertionFailure() << caught[0];
    // Only a passing check clears the list. A failed check leaves its messages in place, so a
    // later caught.empty() check also fails.
    caught.clear();
    return ::testing::AssertionSuccess();
  }

  jnihost::Host host;
  // This must follow host: members are built in declaration order, and this initializer calls
  // host.env().
  JNIEnv* env = host.env();
  // Fault messages the handler has recorded and faultedOnce has not yet consumed.
  std::vector<std::string> caught;
};

// ---- strings --------------------------------------------------------------------------------------

struct TextCase {
  const char* name;
  // The string as UTF-16 code units. An explicit length is needed wherever a case holds an
  // embedded NUL.
  std::u16string chars;
  // Java's modified UTF-8: NUL is written as two bytes, and a supplementary character as two
  // three-byte surrogate encodings.
  std::string modifiedUtf8;
  // Standard UTF-8, the form stringText returns.
  std::string utf8;
};

TEST_F(JniHostTest, StringsConvertBetweenUtf16AndModifiedUtf8) {
  // In the supplementary case one code point takes two UTF-16 units, six modified UTF-8 bytes and
  // four standard UTF-8 bytes. In the nul case only the standard form holds a real zero byte, so
  // it is built with an explicit length of 3.
  const TextCase cases[] = {
      {"ascii", u"C:\\a b", "C:\\a b", "C:\\a b"},
      {"nul inside", std::u16string(u"a\0b", 3),
       std::string("a\xC0\x80"
                   "b"),
       std::string("a\0b", 3)},
      {"two-byte", u"\u00e9", "\xC3\xA9", "\xC3\xA9"},
      {"three-byte", u"\u20ac", "\xE2\x82\xAC", "\xE2\x82\xAC"},
      {"supplementary", u"\U0001F600", "\xED\xA0\xBD\xED\xB8\x80", "\xF0\x9F\x98\x80"},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case is built from both directions, once from UTF-16 and once from modified UTF-8, and
    // both strings must agree on every read below.
    jstring fromChars = env->NewString(reinterpret_cast<const jchar*>(c.chars.data()), jsize(c.chars.size()));
    jstring fromBytes = env->NewStringUTF(c.modifiedUtf8.c_str());
    for (jstring s : {fromChars, fromBytes}) {
      // GetStringLength counts UTF-16 units, so the supplementary case gives 2.
      EXPECT_EQ(env->GetStringLength(s), jsize(c.chars.size()));
      // GetStringUTFLength counts modified UTF-8 bytes without a terminator: 4 for "nul inside", 6
      // for the supplementary case.
      EXPECT_EQ(env->GetStringUTFLength(s), jsize(c.modifiedUtf8.size()));
      const char* bytes = env->GetStringUTFChars(s, nullptr);
      // std::string(bytes) stops at the first zero byte. Equality with c_str() therefore also
      // shows there is no raw NUL before the end.
      EXPECT_EQ(std::string(bytes), c.modifiedUtf8.c_str()); // up to the terminating NUL
      // Comparing size() + 1 bytes includes the terminating zero that GetStringUTFChars must
      // append.
      EXPECT_EQ(std::memcmp(bytes, c.modifiedUtf8.data(), c.modifiedUtf8.size() + 1), 0);
      env->ReleaseStringUTFChars(s, bytes);
      const jchar* chars = env->GetStringChars(s, nullptr);
      // GetStringChars gives no terminator, so the length has to come from the case.
      EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(chars), c.chars.size()), c.chars);
      env->ReleaseStringChars(s, chars);
      // stringText converts to standard UTF-8, so the nul case yields a real zero byte and the
      // supplementary case yields four bytes.
      EXPECT_EQ(host.stringText(s), c.utf8);
    }
  }
  EXPECT_TRUE(host.outstandingAcquisitions().empty());
  EXPECT_TRUE(caught.empty());
}

TEST_F(JniHostTest, SystemCodePageBytesReadAsLatin1LikeTheJvm) {
  // The single byte after "caf" is not valid modified UTF-8 on its own. The host reads it as a
  // Latin-1 code point, and stringText returns that code point's two-byte UTF-8 form.
  jstring s = env->NewStringUTF("caf\xE9");
  EXPECT_EQ(host.stringText(s), "caf\xC3\xA9");
}

TEST_F(JniHostTest, StringRegionsCopyAndCheckTheirBounds) {
  // newString takes standard UTF-8, so s holds five UTF-16 units: h, é, l, l, o.
  jstring s = host.newString("h\xC3\xA9llo");
  jchar chars[3] = {};
  // Start 1 and length 3 copy units 1 through 3.
  env->GetStringRegion(s, 1, 3, chars);
  EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(chars), 3), u"\u00e9ll");
  // The buffer is filled with 'x', so EXPECT_STREQ passes only if GetStringUTFRegion writes a
  // terminator after its bytes.
  char bytes[8];
  std::memset(bytes, 'x', sizeof(bytes));
  // Two UTF-16 units become three modified UTF-8 bytes, since é takes two, and a terminator
  // follows them.
  env->GetStringUTFRegion(s, 0, 2, bytes);
  EXPECT_STREQ(bytes, "h\xC3\xA9");

  // Start 3 plus length 3 reaches past length 5. That is a Java exception rather than a fault, so
  // caught stays empty.
  env->GetStringRegion(s, 3, 3, chars);
  EXPECT_EQ(host.pendingExceptionClass(), "java/lang/StringIndexOutOfBoundsException");
  env->ExceptionClear();
  EXPECT_TRUE(caught.empty());
}

TEST_F(JniHostTest, UnreleasedAndTwiceReleasedStringsAreCaught) {
  jstring s = host.newString("text");
  const char* bytes = env->GetStringUTFChars(s, nullptr);
  // The critical buffer is released straight away, so only the GetStringUTFChars buffer stays
  // outstanding.
  const jchar* critical = env->GetStringCritical(s, nullptr);
  env->ReleaseStringCritical(s, critical);
  ASSERT_EQ(host.outstandingAcquisitions().size(), 1u);
  EXPECT_EQ(host.outstandingAcquisitions()[0].function, "GetStringUTFChars");
  EXPECT_EQ(host.outstandingAcquisitions()[0].what, "\"text\"");

  env->ReleaseStringUTFChars(s, bytes);
  EXPECT_TRUE(host.outstandingAcquisitions().empty());
  // A second release of the same buffer is recorded as a fault instead of touching freed memory,
  // because the handler records rather than aborts.
  env->ReleaseStringUTFChars(s, bytes);
  EXPECT_TRUE(faultedOnce({"ReleaseStringUTFChars", "already released"}));

  jstring other = host.newString("other");
  bytes = env->GetStringUTFChars(s, nullptr);
  // The buffer is released against a string it did not come from. The fault names both texts, the
  // source and the one passed.
  env->ReleaseStringUTFChars(other, bytes);
  EXPECT_TRUE(faultedOnce({"ReleaseStringUTFChars", "\"text\"", "\"other\""}));
}

// ---- primitive arrays ---------------------------------------------------------------------------

TEST_F(JniHostTest, ArrayElementsCopyBackByReleaseMode) {
  struct ModeCase {
    jint mode;
    jint seen;        // what the array holds after the release
    std::size_t held; // acquisitions still outstanding
  };
  // Mode 0 copies back and frees the buffer. JNI_COMMIT copies back but keeps the buffer, so one
  // acquisition stays. JNI_ABORT frees without copying, so element 0 stays 1.
  const ModeCase cases[] = {{0, 7, 0}, {JNI_COMMIT, 7, 1}, {JNI_ABORT, 1, 0}};
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(c.mode);
    jintArray array = env->NewIntArray(3);
    const jint start[] = {1, 2, 3};
    env->SetIntArrayRegion(array, 0, 3, start);
    jboolean isCopy = JNI_FALSE;
    jint* elements = env->GetIntArrayElements(array, &isCopy);
    // The host always hands out a guarded copy, so isCopy is set even for a plain Get.
    EXPECT_TRUE(isCopy);
    elements[0] = 7;
    env->ReleaseIntArrayElements(array, elements, c.mode);
    jint now[3] = {};
    env->GetIntArrayRegion(array, 0, 3, now);
    EXPECT_EQ(now[0], c.seen);
    EXPECT_EQ(host.outstandingAcquisitions().size(), c.held);
    // After JNI_COMMIT the buffer still needs a release. JNI_ABORT empties the list without
    // copying again, so the next case starts from none.
    if (c.held) env->ReleaseIntArrayElements(array, elements, JNI_ABORT);
  }
  EXPECT_TRUE(caught.empty());
}

TEST_F(JniHostTest, EveryPrimitiveArrayTypeKeepsItsValues) {
  jbooleanArray z = env->NewBooleanArray(2);
  jbyteArray b = env->NewByteArray(2);
  jcharArray c = env->NewCharArray(2);
  jshortArray s = env->NewShortArray(2);
  jlongArray j = env->NewLongArray(2);
  jfloatArray f = env->NewFloatArray(2);
  jdoubleArray d = env->NewDoubleArray(2);
  const jboolean zv[] = {JNI_TRUE, JNI_FALSE};
  const jbyte bv[] = {-1, 2};
  // Each first value sits where a narrow or sign mistake would show: 0xFFFF needs jchar to be
  // unsigned, -300 is outside the byte range, and 1 << 40 needs more than 32 bits.
  const jchar cv[] = {0xFFFF, 2};
  const jshort sv[] = {-300, 2};
  const jlong jv[] = {-(jlong(1) << 40), 2};
  const jfloat fv[] = {1.5f, 2};
  const jdouble dv[] = {-2.25, 2};
  env->SetBooleanArrayRegion(z, 0, 2, zv);
  env->SetByteArrayRegion(b, 0, 2, bv);
  env->SetCharArrayRegion(c, 0, 2, cv);
  env->SetShortArrayRegion(s, 0, 2, sv);
  env->SetLongArrayRegion(j, 0, 2, jv);
  env->SetFloatArrayRegion(f, 0, 2, fv);
  env->SetDoubleArrayRegion(d, 0, 2, dv);
  jboolean* ze = env->GetBooleanArrayElements(z, nullptr);
  jbyte* be = env->GetByteArrayElements(b, nullptr);
  jchar* ce = env->GetCharArrayElements(c, nullptr);
  jshort* se = env->GetShortArrayElements(s, nullptr);
  jlong* je = env->GetLongArrayElements(j, nullptr);
  jfloat* fe = env->GetFloatArrayElements(f, nullptr);
  jdouble* de = env->GetDoubleArrayElements(d, nullptr);
  EXPECT_EQ(ze[0], JNI_TRUE);
  EXPECT_EQ(be[0], -1);
  EXPECT_EQ(ce[0], 0xFFFF);
  EXPECT_EQ(se[0], -300);
  EXPECT_EQ(je[0], -(jlong(1) << 40));
  EXPECT_EQ(fe[0], 1.5f);
  EXPECT_EQ(de[0], -2.25);
  env->ReleaseBooleanArrayElements(z, ze, 0);
  env->ReleaseByteArrayElements(b, be, 0);
  env->ReleaseCharArrayElements(c, ce, 0);
  env->ReleaseShortArrayElements(s, se, 0);
  env->ReleaseLongArrayElements(j, je, 0);
  env->ReleaseFloatArrayElements(f, fe, 0);
  env->ReleaseDoubleArrayElements(d, de, 0);
  EXPECT_EQ(env->GetArrayLength(d), 2);
  EXPECT_TRUE(host.outstandingAcquisitions().empty());
  EXPECT_TRUE(caught.empty());
}

TEST_F(JniHostTest, ArrayFaultsOfTheCallerAreCaught) {
  jbyteArray bytes = env->NewByteArray(4);
  // The cast hands a byte array to the int-array getter. The host checks the array's real class
  // and reports both type signatures.
  env->GetIntArrayElements(reinterpret_cast<jintArray>(bytes), nullptr);
  EXPECT_TRUE(faultedOnce({"GetIntArrayElements", "[B", "not a [I array"}));

  jbyte* elements = env->GetByteArrayElements(bytes, nullptr);
  // The array has length 4, so index 4 writes into the guard bytes after the copy; the write is
  // only found when the buffer is released.
  elements[4] = 1; // one past the end: lands in the guard bytes
  env->ReleaseByteArrayElements(bytes, elements, 0);
  EXPECT_TRUE(faultedOnce({"ReleaseByteArrayElements", "outside its bounds"}));

  void* critical = env->GetPrimitiveArrayCritical(bytes, nullptr);
  // Only a few JNI calls are allowed while a critical region is open, and GetArrayLength is not
  // one of them.
  env->GetArrayLength(bytes);
  EXPECT_TRUE(faultedOnce({"GetArrayLength", "critical region"}));
  // Releasing the critical buffer through the non-critical function is itself a disallowed call
  // inside the region. The region therefore stays open for the proper release below.
  env->ReleaseByteArrayElements(bytes, static_cast<jbyte*>(critical), 0);
  EXPECT_TRUE(faultedOnce({"ReleaseByteArrayElements", "critical region"}));
  static_cast<jbyte*>(critical)[0] = 9;
  // Mode 0 copies the 9 written above back into the array, as the read at the end confirms.
  env->ReleasePrimitiveArrayCritical(bytes, critical, 0);
  jbyte* plain = env->GetByteArrayElements(bytes, nullptr);
  // This buffer came from GetByteArrayElements, so the critical release is the wrong function. The
  // buffer stays outstanding and is released properly on the next line.
  env->ReleasePrimitiveArrayCritical(bytes, plain, 0);
  EXPECT_TRUE(faultedOnce({"ReleasePrimitiveArrayCritical", "wrong function"}));
  env->ReleaseByteArrayElements(bytes, plain, JNI_ABORT);
  critical = env->GetPrimitiveArrayCritical(bytes, nullptr);
  env->ReleasePrimitiveArrayCritical(bytes, critical, 0);
  jbyte first = 0;
  env->GetByteArrayRegion(bytes, 0, 1, &first);
  EXPECT_EQ(first, 9);
  EXPECT_TRUE(host.outstandingAcquisitions().empty());

  // Start 2 plus length 3 runs past length 4, which raises a Java exception rather than a fault.
  env->GetByteArrayRegion(bytes, 2, 3, &first);
  EXPECT_EQ(host.pendingExceptionClass(), "java/lang/ArrayIndexOutOfBoundsException");
  env->ExceptionClear();
  EXPECT_TRUE(caught.empty());
}

// ---- object arrays ------------------------------------------------------------------------------

TEST_F(JniHostTest, ObjectArraysCheckIndexAndElementType) {
  jclass stringClass = env->FindClass("java/lang/String");
  // Giving String as the element class makes the array class "[Ljava/lang/String;". Every element
  // starts null because the initial element passed is null.
  jobjectArray array = env->NewObjectArray(2, stringClass, nullptr);
  EXPECT_EQ(host.classNameOf(array), "[Ljava/lang/String;");
  env->SetObjectArrayElement(array, 1, env->NewStringUTF("b"));
  EXPECT_EQ(env->GetObjectArrayElement(array, 0), nullptr);
  EXPECT_EQ(host.stringText(static_cast<jstring>(env->GetObjectArrayElement(array, 1))), "b");

  // A Point is not a String, so storing it raises ArrayStoreException. This is a Java exception,
  // not a fault of the caller.
  env->SetObjectArrayElement(array, 0, host.newObject("java/awt/Point"));
  EXPECT_EQ(host.pendingExceptionClass(), "java/lang/ArrayStoreException");
  env->ExceptionClear();
  // Index 2 is one past the end of a length-2 array.
  env->GetObjectArrayElement(array, 2);
  EXPECT_EQ(host.pendingExceptionClass(), "java/lang/ArrayIndexOutOfBoundsException");
  env->ExceptionClear();

  jobjectArray strings = host.newStringArray({"x", "y z"});
  EXPECT_EQ(env->GetArrayLength(strings), 2);
  EXPECT_EQ(host.stringText(static_cast<jstring>(env->GetObjectArrayElement(strings, 1))), "y z");
  EXPECT_TRUE(caught.empty());
}

// ---- classes, fields, methods -------------------------------------------------------------------

TEST_F(JniHostTest, FieldsOfEveryTypeHoldTheirValues) {
  host.defineClass("t/AllTypes");
  const char* signatures[] = {"Z", "B", "C", "S", "I", "J", "F", "D", "Ljava/lang/String;"};
  // Field names are "f" plus the first character of the signature, so the String field is fL.
  for (const char* sig : signatures) host.addField("t/AllTypes", std::string("f") + sig[0], sig);
  host.addStaticField("t/AllTypes", "counter", "J");
  jclass cls = env->FindClass("t/AllTypes");
  // AllocObject runs no constructor, so every field starts at zero before the sets below.
  jobject o = env->AllocObject(cls);
  env->SetBooleanField(o, env->GetFieldID(cls, "fZ", "Z"), JNI_TRUE);
  env->SetByteField(o, env->GetFieldID(cls, "fB", "B"), -5);
  env->SetCharField(o, env->GetFieldID(cls, "fC", "C"), 0x20AC);
  env->SetShortField(o, env->GetFieldID(cls, "fS", "S"), -7);
  env->SetIntField(o, env->GetFieldID(cls, "fI", "I"), 123456);
  env->SetLongField(o, env->GetFieldID(cls, "fJ", "J"), jlong(1) << 50);
  env->SetFloatField(o, env->GetFieldID(cls, "fF", "F"), 0.5f);
  env->SetDoubleField(o, env->GetFieldID(cls, "fD", "D"), 1e300);
  env->SetObjectField(o, env->GetFieldID(cls, "fL", "Ljava/lang/String;"), env->NewStringUTF("s"));
  // A static field is set through the class, not through an object.
  env->SetStaticLongField(cls, env->GetStaticFieldID(cls, "counter", "J"), 99);

  EXPECT_EQ(env->GetBooleanField(o, env->GetFieldID(cls, "fZ", "Z")), JNI_TRUE);
  EXPECT_EQ(env->GetByteField(o, env->GetFieldID(cls, "fB", "B")), -5);
  EXPECT_EQ(env->GetCharField(o, env->GetFieldID(cls, "fC", "C")), 0x20AC);
  EXPECT_EQ(env->GetShortField(o, env->GetFieldID(cls, "fS", "S")), -7);
  EXPECT_EQ(env->GetIntField(o, env->GetFieldID(cls, "fI", "I")), 123456);
  EXPECT_EQ(env->GetLongField(o, env->GetFieldID(cls, "fJ", "J")), jlong(1) << 50);
  EXPECT_EQ(env->GetFloatField(o, env->GetFieldID(cls, "fF", "F")), 0.5f);
  EXPECT_EQ(env->GetDoubleField(o, env->GetFieldID(cls, "fD", "D")), 1e300);
  EXPECT_EQ(
      host.stringText(static_cast<jstring>(env->GetObjectField(o, env->GetFieldID(cls, "fL", "Ljava/lang/String;")))),
      "s");
  EXPECT_EQ(env->GetStaticLongField(cls, env->GetStaticFieldID(cls, "counter", "J")), 99);
  // The host's own accessors read the same slots as JNI does, and the reverse is checked below.
  EXPECT_EQ(host.staticFieldValue("t/AllTypes", "counter").j, 99);
  EXPECT_EQ(host.fieldValue(o, "fI").i, 123456);

  // The test's side of the same fields.
  host.setFieldValue(o, "fL", value(static_cast<jobject>(host.newString("set by test"))));
  host.setStaticFieldValue("t/AllTypes", "counter", value(jlong(-4)));
  EXPECT_EQ(host.stringText(static_cast<jstring>(host.fieldValue(o, "fL").l)), "set by test");
  EXPECT_EQ(env->GetStaticLongField(cls, env->GetStaticFieldID(cls, "counter", "J")), -4);
  EXPECT_TRUE(caught.empty());
}

TEST_F(JniHostTest, PointAndRectangleAreBuiltIn) {
  jclass rectangle = env->FindClass("java/awt/Rectangle");
  // The four int arguments go to the rectangle's fields; the test checks that the third and fourth
  // arrive as width and height.
  jobject r = env->NewObject(rectangle, env->GetMethodID(rectangle, "<init>", "(IIII)V"), 1, 2, 30, 40);
  EXPECT_EQ(host.fieldValue(r, "width").i, 30);
  EXPECT_EQ(host.fieldValue(r, "height").i, 40);
  jclass point = env->FindClass("java/awt/Point");
  jobject p = env->NewObject(point, env->GetMethodID(point, "<init>", "()V"));
  env->SetIntField(p, env->GetFieldID(point, "y", "I"), -8);
  EXPECT_EQ(host.fieldValue(p, "y").i, -8);
  EXPECT_TRUE(caught.empty());
}

TEST_F(JniHostTest, FieldIdMisuseIsCaught) {
  jclass point = env->FindClass("java/awt/Point");
  // x is an int instance field. Each misuse below reuses this one ID.
  jfieldID x = env->GetFieldID(point, "x", "I");
  jobject p = host.newObject("java/awt/Point");
  // The long getter is used on an int field, so the fault names the field and the type asked for.
  env->GetLongField(p, x);
  EXPECT_TRUE(faultedOnce({"GetLongField", "java/awt/Point.x", "type J"}));
  env->GetStaticIntField(point, x);
  EXPECT_TRUE(faultedOnce({"GetStaticIntField", "is an instance field"}));
  // A String object has no field of Point, so the fault describes the object by its text.
  env->GetIntField(host.newString("s"), x);
  EXPECT_TRUE(faultedOnce({"GetIntField", "\"s\""}));
  // The field is added to a built-in class after that class was looked up, and GetFieldID still
  // finds it.
  host.addField("java/awt/Point", "label", "Ljava/lang/String;");
  // The value passed is the Point class object, which a String-typed field may not hold.
  env->SetObjectField(p, env->GetFieldID(point, "label", "Ljava/lang/String;"), point);
  EXPECT_TRUE(faultedOnce({"SetObjectField", "class java/awt/Point", "Ljava/lang/String;"}));

  // An unknown name and a wrong signature both answer null with NoSuchFieldError pending. These
  // are Java errors, not faults.
  EXPECT_EQ(env->GetFieldID(point, "z", "I"), nullptr);
  EXPECT_EQ(host.pendingExceptionClass(), "java/lang/NoSuchFieldError");
  env->ExceptionClear();
  EXPECT_EQ(env->GetFieldID(point, "x", "J"), nullptr);
  EXPECT_TRUE(env->ExceptionCheck());
  env->ExceptionClear();
  EXPECT_TRUE(caught.empty());
}

TEST_F(JniHostTest, MethodsReceiveEveryArgumentTypeThroughEachCallForm) {
  host.defineClass("t/Callee");
  std::vector<std::string> seen;
  // The body formats every argument into one line, so the five call forms can be compared exactly.
  auto record = [&](JNIEnv* e, jobject, const jvalue* a) {
    seen.push_back(std::to_string(a[0].z) + " " + std::to_string(a[1].b) + " " + std::to_string(a[2].c) + " " +
                   std::to_string(a[3].s) + " " + std::to_string(a[4].i) + " " + std::to_string(a[5].j) + " " +
                   std::to_string(a[6].f) + " " + std::to_string(a[7].d) + " " +
                   jnihost::hostOf(e).stringText(static_cast<jstring>(a[8].l)));
    // The result is twice the int argument: 21 gives 42.
    return value(jint(a[4].i * 2));
  };
  const char* sig = "(ZBCSIJFDLjava/lang/String;)I";
  host.addMethod("t/Callee", "m", sig, record);
  host.addStaticMethod("t/Callee", "s", sig, record);
  jclass cls = env->FindClass("t/Callee");
  jobject o = env->AllocObject(cls);
  jstring text = env->NewStringUTF("arg");
  jmethodID m = env->GetMethodID(cls, "m", sig);
  jmethodID s = env->GetStaticMethodID(cls, "s", sig);
  const jboolean z = JNI_TRUE;
  const jbyte b = -2;
  const jchar c = 65000;
  const jshort sh = -3;
  const jint i = 21;
  const jlong j = -(jlong(1) << 33);
  const jfloat f = 0.25f;
  const jdouble d = 2.5;
  // The same arguments as a jvalue array, for the A forms.
  jvalue args[9];
  args[0].z = z, args[1].b = b, args[2].c = c, args[3].s = sh, args[4].i = i, args[5].j = j, args[6].f = f,
  args[7].d = d, args[8].l = text;
  // In the varargs forms, jboolean, jbyte, jchar and jshort are promoted to int, and jfloat to
  // double. The host must narrow them back by the signature, and the five identical lines below
  // show that it does.
  EXPECT_EQ(env->CallIntMethod(o, m, z, b, c, sh, i, j, f, d, text), 42);
  EXPECT_EQ(env->CallIntMethodA(o, m, args), 42);
  EXPECT_EQ(env->CallNonvirtualIntMethod(o, cls, m, z, b, c, sh, i, j, f, d, text), 42);
  EXPECT_EQ(env->CallStaticIntMethod(cls, s, z, b, c, sh, i, j, f, d, text), 42);
  EXPECT_EQ(env->CallStaticIntMethodA(cls, s, args), 42);
  ASSERT_EQ(seen.size(), 5u);
  for (const std::string& line : seen) EXPECT_EQ(line, seen[0]);
  // j is -(2^33) = -8589934592. to_string prints float and double with six decimals, and c prints
  // as 65000 because jchar is unsigned.
  EXPECT_EQ(seen[0], "1 -2 65000 -3 21 -8589934592 0.250000 2.500000 arg");
  EXPECT_TRUE(caught.empty());
}

TEST_F(JniHostTest, CallsDispatchToOverridesAndBringResultsBack) {
  host.defineClass("t/Base");
  host.defineClass("t/Derived", "t/Base");
  host.addMethod("t/Base", "name", "()Ljava/lang/String;",
                 [](JNIEnv* e, jobject, const jvalue*) { return value(e->NewStringUTF("base")); });
  host.addMethod("t/Derived", "name", "()Ljava/lang/String;", [](JNIEnv* e, jobject, const jvalue*) {
    e->NewStringUTF("temporary"); // dropped with the callee's frame
    return value(e->NewStringUTF("derived"));
  });
  jclass base = env->FindClass("t/Base");
  // The ID is looked up on Base, yet the virtual call on a Derived object runs the override.
  jmethodID name = env->GetMethodID(base, "name", "()Ljava/lang/String;");
  jobject derived = host.newObject("t/Derived");
  const std::size_t before = host.localReferenceCount();
  jobject result = env->CallObjectMethod(derived, name);
  EXPECT_EQ(host.stringText(static_cast<jstring>(result)), "derived");
  // The "temporary" string is freed with the method's frame, so only the result adds a local to
  // the caller.
  EXPECT_EQ(host.localReferenceCount(), before + 1);
  // A nonvirtual call through Base runs Base's body even though the object is a Derived.
  EXPECT_EQ(host.stringText(static_cast<jstring>(env->CallNonvirtualObjectMethod(derived, base, name))), "base");
  EXPECT_TRUE(env->IsInstanceOf(derived, base));
  EXPECT_FALSE(env->IsInstanceOf(host.newObject("t/Base"), env->FindClass("t/Derived")));
  // GetSuperclass returns Base's class object, which IsSameObject matches against the reference
  // FindClass gave.
  EXPECT_TRUE(env->IsSameObject(env->GetSuperclass(env->FindClass("t/Derived")), base));
  EXPECT_TRUE(caught.empty());
}

TEST_F(JniHostTest, MethodMisuseIsCaught) {
  host.defineClass("t/M");
  host.addMethod("t/M", "v", "()V", [](JNIEnv*, jobject, const jvalue*) { return jnihost::noValue(); });
  jclass cls = env->FindClass("t/M");
  jmethodID v = env->GetMethodID(cls, "v", "()V");
  jobject o = host.newObject("t/M");
  // v returns void, so calling it through the int form is a result-type mismatch.
  env->CallIntMethod(o, v);
  EXPECT_TRUE(faultedOnce({"CallIntMethod", "t/M.v()V", "result of type I"}));
  // An instance-method ID is used through a static call form.
  env->CallStaticVoidMethod(cls, v);
  EXPECT_TRUE(faultedOnce({"CallStaticVoidMethod", "is an instance method"}));
  // The object is a Point, not an instance of t/M.
  env->CallVoidMethod(host.newObject("java/awt/Point"), v);
  EXPECT_TRUE(faultedOnce({"CallVoidMethod", "called on object of java/awt/Point"}));
  // v is an instance method, so the static lookup fails with a Java error rather than a fault.
  EXPECT_EQ(env->GetStaticMethodID(cls, "v", "()V"), nullptr);
  EXPECT_EQ(host.pendingExceptionClass(), "java/lang/NoSuchMethodError");
  env->ExceptionClear();
  EXPECT_TRUE(caught.empty());
}

// ---- exceptions ---------------------------------------------------------------------------------

TEST_F(JniHostTest, ExceptionsStayPendingUntilClearedOrDescribed) {
  host.defineClass("t/Thrower");
  host.addStaticMethod("t/Thrower", "run", "()V", [](JNIEnv* e, jobject, const jvalue*) {
    // The body leaves an exception pending, and the call returns with it still pending.
    e->ThrowNew(e->FindClass("java/lang/IllegalStateException"), "broken");
    return jnihost::noValue();
  });
  jclass cls = env->FindClass("t/Thrower");
  env->CallStaticVoidMethod(cls, env->GetStaticMethodID(cls, "run", "()V"));
  ASSERT_TRUE(env->ExceptionCheck());
  // The pending exception is kept as a local reference so it can be thrown again further down.
  jthrowable thrown = env->ExceptionOccurred();
  EXPECT_EQ(host.classNameOf(thrown), "java/lang/IllegalStateException");
  EXPECT_EQ(host.pendingExceptionMessage(), "broken");

  env->FindClass("java/lang/String"); // JNI allows only a few calls while an exception is pending
  // The failing call leaves the exception pending, so ExceptionDescribe below still has it to
  // print.
  EXPECT_TRUE(faultedOnce({"FindClass", "exception pending", "IllegalStateException"}));

  ::testing::internal::CaptureStderr();
  // The output names the thread from its record and the class in dotted form. Describing also
  // clears the exception, as the next check shows.
  env->ExceptionDescribe();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Exception in thread \"main\" java.lang.IllegalStateException: broken\n");
  EXPECT_FALSE(env->ExceptionCheck());

  // The name is in dotted form and no class has it, so the lookup fails. The error's message is
  // the name exactly as passed.
  EXPECT_EQ(env->FindClass("a.b.Main"), nullptr);
  EXPECT_EQ(host.pendingExceptionClass(), "java/lang/NoClassDefFoundError");
  EXPECT_EQ(host.pendingExceptionMessage(), "a.b.Main");
  env->ExceptionClear();
  // Throw makes the saved object pending again, with its original class.
  env->Throw(thrown);
  EXPECT_EQ(host.pendingExceptionClass(), "java/lang/IllegalStateException");
  env->ExceptionClear();
  EXPECT_TRUE(caught.empty());
}

// ---- references ---------------------------------------------------------------------------------

TEST_F(JniHostTest, LocalAndGlobalReferencesAreCountedAndChecked) {
  // The baseline includes whatever locals the fixture already made, so the checks below are
  // relative to it.
  const std::size_t base = host.localReferenceCount();
  jstring a = env->NewStringUTF("a");
  jobject global = env->NewGlobalRef(a);
  // A global reference does not count as a local.
  EXPECT_EQ(host.localReferenceCount(), base + 1);
  EXPECT_EQ(host.globalReferenceCount(), 1u);
  EXPECT_EQ(env->GetObjectRefType(global), JNIGlobalRefType);
  env->DeleteLocalRef(a);
  // GetObjectRefType reports a deleted local as invalid, and that query is not itself a fault.
  EXPECT_EQ(env->GetObjectRefType(a), JNIInvalidRefType);
  EXPECT_EQ(host.localReferenceCount(), base);

  // The reference still remembers its object, so the fault can quote the string's text.
  env->GetStringLength(a);
  EXPECT_TRUE(faultedOnce({"GetStringLength", "deleted reference", "\"a\""}));
  env->DeleteLocalRef(a);
  EXPECT_TRUE(faultedOnce({"DeleteLocalRef", "deleted twice"}));
  // A global reference passed to DeleteLocalRef is a fault and leaves the global alive for the
  // count at the end.
  env->DeleteLocalRef(global);
  EXPECT_TRUE(faultedOnce({"DeleteLocalRef", "is a global reference"}));

  // The frame is asked for room for four, yet five strings are made without a fault. The peak
  // count records all five above the baseline.
  ASSERT_EQ(env->PushLocalFrame(4), JNI_OK);
  for (int i = 0; i < 5; ++i) env->NewStringUTF("in frame");
  EXPECT_EQ(host.peakLocalReferenceCount(), base + 5);
  // PopLocalFrame frees the five strings and the NewLocalRef, then returns a fresh local in the
  // outer frame for the same object: base + 1.
  jobject kept = env->PopLocalFrame(env->NewLocalRef(global));
  EXPECT_EQ(host.localReferenceCount(), base + 1);
  EXPECT_TRUE(env->IsSameObject(kept, global));
  // Only the thread's own frame is left, so a further pop is a fault.
  env->PopLocalFrame(nullptr);
  EXPECT_TRUE(faultedOnce({"PopLocalFrame", "no frame"}));

  env->DeleteGlobalRef(global);
  EXPECT_EQ(host.globalReferenceCount(), 0u);
  EXPECT_TRUE(caught.empty());
}

// ---- native methods -----------------------------------------------------------------------------

// A native method as a library exports it: a function of the environment, the class and arguments.
using Native = std::function<jobject(JNIEnv*, jclass, jobject)>;

TEST_F(JniHostTest, NativeMethodsHaveLocalReferencesOfTheirOwnForOneCall) {
  jstring argument = host.newString("argument");
  jobject kept = nullptr;
  const Native native = [&](JNIEnv* e, jclass, jobject arg) -> jobject {
    e->NewStringUTF("temporary");
    kept = e->NewStringUTF("kept in a static");
    // Deleting the method's own copy of its argument leaves the caller's reference alive, as
    // checked after the call.
    e->DeleteLocalRef(arg); // the method's own reference to its argument
    e->PushLocalFrame(4);   // left pushed: the JVM frees it with the call
    e->NewStringUTF("in a frame never popped");
    return e->NewStringUTF("result");
  };
  const std::size_t before = host.localReferenceCount();
  // callNative opens a native frame and gives the method copies of its reference arguments. On
  // return every frame above the caller is freed, including the one left pushed, and the result
  // comes back as a new local of the caller.
  const jobject result = jnihost::callNative(native, env, nullptr, argument);
  EXPECT_EQ(host.stringText(static_cast<jstring>(result)), "result");
  // The temporary string, the "kept" string, the frame left pushed and the method's argument copy
  // all went away with the call.
  EXPECT_EQ(host.localReferenceCount(), before + 1) << "only the result stays";
  EXPECT_EQ(host.stringText(argument), "argument") << "the caller's reference outlives the call";
  EXPECT_TRUE(caught.empty());

  // A reference kept from one call is gone in the next, as in a JVM.
  const Native usesKept = [&](JNIEnv* e, jclass, jobject) -> jobject {
    // kept was a local of the earlier call's frame, which was freed when that call returned.
    e->GetStringLength(static_cast<jstring>(kept));
    return nullptr;
  };
  EXPECT_EQ(jnihost::callNative(usesKept, env, nullptr, nullptr), nullptr);
  EXPECT_TRUE(faultedOnce({"GetStringLength", "deleted reference", "kept in a static"}));
  // usesKept returned null, so the call left no local behind.
  EXPECT_EQ(host.localReferenceCount(), before + 1);

  // Globals and primitive results pass through.
  const jobject global = env->NewGlobalRef(argument);
  const auto returnsGlobal = [&](JNIEnv*, jclass) -> jobject { return global; };
  // Even a global result comes back as a reference to the same object, which IsSameObject checks.
  EXPECT_TRUE(env->IsSameObject(jnihost::callNative(returnsGlobal, env, nullptr), global));
  // A jint argument is not a reference and is passed as is, and the int result is returned
  // unchanged.
  EXPECT_EQ(jnihost::callNative([](JNIEnv*, jclass, jint x) { return x + 1; }, env, nullptr, 41), 42);
  env->DeleteGlobalRef(global);
  EXPECT_TRUE(caught.empty());
}

// Breaches a JVM does not forgive at a native method's border; each is one fault, and the thread
// goes on with its own frame as before.
TEST_F(JniHostTest, NativeMethodMisuseIsCaught) {
  jintArray array = env->NewIntArray(2);
  jclass illegalState = env->FindClass("java/lang/IllegalStateException");
  // This holds the buffer that the first case leaves open; it is released after the call so the
  // next case starts with no region open.
  void* leftOpen = nullptr;
  // This stays false only if the host refuses to run the body while an exception is pending.
  bool called = false;
  struct Case {
    const char* name;
    bool exceptionBefore;
    Native body;
    std::vector<const char*> fault;
  };
  const std::vector<Case> cases = {
      {"returns inside a critical region",
       false,
       [&](JNIEnv* e, jclass, jobject) -> jobject {
         // The method returns with the region still open, and the fault is reported at the return.
         leftOpen = e->GetPrimitiveArrayCritical(array, nullptr);
         return nullptr;
       },
       {"return", "inside a critical region"}},
      {"pops a frame it did not push",
       false,
       [](JNIEnv* e, jclass, jobject) { return e->PopLocalFrame(nullptr); },
       {"PopLocalFrame", "no frame pushed"}},
      {"detaches its own thread",
       false,
       [&](JNIEnv*, jclass, jobject) -> jobject {
         // A thread may not detach itself while a native method runs on it, so the call answers
         // JNI_ERR and the host records a fault.
         EXPECT_EQ(host.vm()->DetachCurrentThread(), JNI_ERR);
         return nullptr;
       },
       {"DetachCurrentThread", "native method runs"}},
      {"returns a reference it deleted",
       false,
       [](JNIEnv* e, jclass, jobject) -> jobject {
         jobject made = e->NewStringUTF("gone");
         e->DeleteLocalRef(made);
         // The result refers to a reference the method already deleted, so the host has nothing to
         // hand back to the caller.
         return made;
       },
       {"the result", "deleted reference"}},
      {"is called with an exception pending",
       true,
       [&](JNIEnv*, jclass, jobject) -> jobject {
         called = true;
         return nullptr;
       },
       {"native method call", "exception pending"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t before = host.localReferenceCount();
    // An exception is pending before the call, so entering the method fails and callNative returns
    // null without running the body.
    if (c.exceptionBefore) env->ThrowNew(illegalState, "pending");
    // Each case makes its argument in the test's frame, which is why the count afterwards rises by
    // exactly one.
    EXPECT_EQ(jnihost::callNative(c.body, env, nullptr, host.newString("argument")), nullptr);
    EXPECT_TRUE(faultedOnce(c.fault));
    // The release comes after the method has returned. Without it, every later JNI call on this
    // thread would run inside an open critical region.
    if (leftOpen) env->ReleasePrimitiveArrayCritical(array, leftOpen, 0);
    leftOpen = nullptr;
    // This clears the exception of the last case; in the other cases nothing is pending and the
    // call does nothing.
    env->ExceptionClear();
    EXPECT_EQ(host.localReferenceCount(), before + 1) << "the argument made for the case";
  }
  EXPECT_FALSE(called) << "a JVM runs no native method while an exception is pending";
  EXPECT_TRUE(host.isAttached(std::this_thread::get_id()));
  EXPECT_TRUE(host.outstandingAcquisitions().empty());
  EXPECT_TRUE(caught.empty());
}

// A thread the library attached itself finds classes with the system class loader unless a native
// or Java method of the application runs on it; the thread that made the host plays the application.
TEST_F(JniHostTest, FindClassFollowsTheClassLoaderOfTheRunningCode) {
  host.defineClass("com/x/App");
  host.defineSystemClass("com/x/OnClassPath");
  // java/util/ArrayList is in a java package, so the JVM's own loader is treated as loading it
  // even though it was made with defineClass. That is why systemOnly still finds it.
  host.defineClass("java/util/ArrayList");
  // The array class of App follows the loader of its element class, so it is found only where App
  // is.
  const char* names[] = {"java/lang/String", "java/util/ArrayList", "com/x/OnClassPath", "com/x/App", "[Lcom/x/App;"};
  // Which of the names are found, in the order above.
  using Found = std::vector<bool>;
  const Found everything = {true, true, true, true, true};
  const Found systemOnly = {true, true, true, false, false};
  // A miss leaves NoClassDefFoundError pending. It must be cleared before the next FindClass, or
  // that lookup would fault for calling with an exception pending.
  const auto lookUp = [&](JNIEnv* e) {
    Found found;
    for (const char* name : names) {
      jclass cls = e->FindClass(name);
      found.push_back(cls != nullptr);
      if (!cls) {
        EXPECT_EQ(host.pendingExceptionClass(), "java/lang/NoClassDefFoundError");
        e->ExceptionClear();
      }
    }
    return found;
  };
  Found onItsOwn, inNative, inAppMethod, inSystemMethod;
  host.addStaticMethod("com/x/App", "run", "()V", [&](JNIEnv* e, jobject, const jvalue*) {
    inAppMethod = lookUp(e);
    return jnihost::noValue();
  });
  host.addStaticMethod("com/x/OnClassPath", "run", "()V", [&](JNIEnv* e, jobject, const jvalue*) {
    inSystemMethod = lookUp(e);
    return jnihost::noValue();
  });
  // Callbacks reach the classes through global references made while the library was called.
  const auto app = static_cast<jclass>(env->NewGlobalRef(env->FindClass("com/x/App")));
  const auto onClassPath = static_cast<jclass>(env->NewGlobalRef(env->FindClass("com/x/OnClassPath")));
  std::thread library([&] {
    JNIEnv* e = nullptr;
    // The thread attaches with no arguments, outside any method, so its own lookups use the system
    // class loader.
    ASSERT_EQ(host.vm()->AttachCurrentThread(reinterpret_cast<void**>(&e), nullptr), JNI_OK);
    onItsOwn = lookUp(e);
    // Inside callNative a native method of the application is running, so the application's
    // classes become visible.
    jnihost::callNative([&](JNIEnv* inner, jclass) { inNative = lookUp(inner); }, e, nullptr);
    // Each body runs in a method frame tied to its class. The App body sees everything; the
    // OnClassPath body sees only what the system loader sees.
    for (jclass cls : {app, onClassPath}) e->CallStaticVoidMethod(cls, e->GetStaticMethodID(cls, "run", "()V"));
    host.vm()->DetachCurrentThread();
  });
  library.join();
  EXPECT_EQ(onItsOwn, systemOnly);
  EXPECT_EQ(inNative, everything);
  EXPECT_EQ(inAppMethod, everything);
  EXPECT_EQ(inSystemMethod, systemOnly);
  // The thread that made the host finds everything even outside any method.
  EXPECT_EQ(lookUp(env), everything);
  env->DeleteGlobalRef(app);
  env->DeleteGlobalRef(onClassPath);
  EXPECT_TRUE(caught.empty());
}

TEST_F(JniHostTest, StringCharactersEndWithoutATerminator) {
  for (const char* text : {"", "abc"}) {
    SCOPED_TRACE(text);
    jstring s = host.newString(text);
    const jsize length = env->GetStringLength(s);
    const jchar* chars = env->GetStringChars(s, nullptr);
    // Reading one past the end stays inside the guard bytes that follow every handed-out copy, and
    // those are not zero. For "" that is the very first element.
    EXPECT_NE(chars[length], 0) << "a JVM gives no terminator after the characters";
    env->ReleaseStringChars(s, chars);
    const jchar* critical = env->GetStringCritical(s, nullptr);
    EXPECT_NE(critical[length], 0);
    env->ReleaseStringCritical(s, critical);
  }
  EXPECT_TRUE(caught.empty());
}

TEST_F(JniHostTest, HeapRunsOutWhenToldAndEveryAllocationThenFails) {
  host.defineClass("t/Made");
  jclass made = env->FindClass("t/Made");
  jclass stringClass = env->FindClass("java/lang/String");
  const jchar chars[] = {'a'};
  struct Case {
    const char* function;
    std::function<jobject()> allocate;
  };
  const std::vector<Case> cases = {
      {"NewStringUTF", [&] { return env->NewStringUTF("a"); }},
      {"NewString", [&] { return env->NewString(chars, 1); }},
      {"NewObject", [&] { return env->NewObject(made, env->GetMethodID(made, "<init>", "()V")); }},
      {"AllocObject", [&] { return env->AllocObject(made); }},
      {"NewObjectArray", [&] { return env->NewObjectArray(1, stringClass, nullptr); }},
      {"NewIntArray", [&] { return env->NewIntArray(1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.function);
    // With a budget of one, the first allocation succeeds and the second fails. The budget is
    // reset for each case, so cases do not affect one another.
    host.runOutOfMemoryAfter(1);
    EXPECT_NE(c.allocate(), nullptr);
    EXPECT_EQ(c.allocate(), nullptr);
    EXPECT_EQ(host.pendingExceptionClass(), "java/lang/OutOfMemoryError");
    env->ExceptionClear();
    // Objects the test makes through the host rather than through JNI do not count against the
    // budget, so they keep working after the heap has run out.
    EXPECT_NE(host.newString("the test's own objects are not counted"), nullptr);
  }
  // The largest size_t turns exhaustion off again.
  host.runOutOfMemoryAfter(static_cast<std::size_t>(-1));
  EXPECT_NE(env->NewStringUTF("room again"), nullptr);
  EXPECT_TRUE(caught.empty());
}

// ---- threads and the virtual machine ------------------------------------------------------------

TEST_F(JniHostTest, ThreadsAttachDetachAndKeepTheirOwnEnvironments) {
  JavaVM* vm = nullptr;
  ASSERT_EQ(env->GetJavaVM(&vm), JNI_OK);
  EXPECT_EQ(vm, host.vm());
  jobject mainLocal = env->NewStringUTF("main's");
  JNIEnv* threadEnv = nullptr;
  std::thread::id threadId;
  std::thread worker([&] {
    threadId = std::this_thread::get_id();
    void* e = nullptr;
    // Before it attaches, the worker has no env, and GetEnv answers JNI_EDETACHED.
    EXPECT_EQ(vm->GetEnv(&e, JNI_VERSION_1_8), JNI_EDETACHED);
    char name[] = "worker";
    // The name given here is the one kept in the thread history.
    JavaVMAttachArgs args{JNI_VERSION_1_8, name, nullptr};
    ASSERT_EQ(vm->AttachCurrentThread(reinterpret_cast<void**>(&threadEnv), &args), JNI_OK);
    EXPECT_EQ(vm->GetEnv(&e, JNI_VERSION_1_8), JNI_OK);
    EXPECT_EQ(e, threadEnv);
    EXPECT_EQ(host.attachedThreadCount(), 2u);
    // mainLocal belongs to main's frame. The fault raised on the worker thread is recorded and
    // checked after the join.
    threadEnv->GetStringLength(static_cast<jstring>(mainLocal));
    EXPECT_EQ(vm->DetachCurrentThread(), JNI_OK);
  });
  worker.join();
  EXPECT_TRUE(faultedOnce({"GetStringLength", "local reference of thread \"main\""}));
  EXPECT_TRUE(host.wasDetached(threadId));
  EXPECT_FALSE(host.isAttached(threadId));
  EXPECT_EQ(host.attachedThreadCount(), 1u);
  // The history keeps detached threads too: main, then worker.
  ASSERT_EQ(host.threadHistory().size(), 2u);
  EXPECT_EQ(host.threadHistory()[1].name, "worker");

  // The env of a detached thread may no longer be used.
  threadEnv->NewStringUTF("after detach");
  EXPECT_TRUE(faultedOnce({"NewStringUTF", "detached"}));
}

// A JVM that is shutting down or out of memory refuses new threads; those attached already go on.
TEST_F(JniHostTest, AttachingFailsWhenToldAndNewThreadsStayUnattached) {
  JavaVM* vm = host.vm();
  const struct {
    const char* name;
    bool daemon;
    jint refusal;
  } cases[] = {{"user thread, shutting down", false, JNI_ERR},
               {"daemon, shutting down", true, JNI_ERR},
               {"user thread, out of memory", false, JNI_ENOMEM},
               {"daemon, out of memory", true, JNI_ENOMEM}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    host.refuseAttachWith(c.refusal);
    const std::size_t refusedBefore = host.refusedAttachCount();
    jint answer = JNI_OK;
    // The pointer is set to something non-null beforehand, so a refused attach must actively write
    // null into it.
    void* threadEnv = &answer; // a JVM leaves no env behind
    void* envAfter = &answer;
    std::thread refused([&] {
      answer = c.daemon ? vm->AttachCurrentThreadAsDaemon(&threadEnv, nullptr)
                        : vm->AttachCurrentThread(&threadEnv, nullptr);
      // GetEnv leaving envAfter null shows the refused thread did not end up attached.
      vm->GetEnv(&envAfter, JNI_VERSION_1_8);
    });
    refused.join();
    EXPECT_EQ(answer, c.refusal);
    EXPECT_EQ(threadEnv, nullptr);
    EXPECT_EQ(envAfter, nullptr);
    EXPECT_EQ(host.refusedAttachCount(), refusedBefore + 1);
    EXPECT_EQ(host.attachedThreadCount(), 1u);
    // Refused threads never enter the history; only main is there.
    EXPECT_EQ(host.threadHistory().size(), 1u);

    // The thread that is attached gets its env as before.
    void* mainEnv = nullptr;
    // An already attached thread gets its existing env back even while new attaches are being
    // refused.
    EXPECT_EQ(vm->AttachCurrentThread(&mainEnv, nullptr), JNI_OK);
    EXPECT_EQ(mainEnv, env);
  }
  host.refuseAttachWith(JNI_OK);
  std::thread accepted([&] {
    void* e = nullptr;
    EXPECT_EQ(vm->AttachCurrentThreadAsDaemon(&e, nullptr), JNI_OK);
    EXPECT_NE(e, nullptr);
    vm->DetachCurrentThread();
  });
  accepted.join();
  EXPECT_EQ(host.threadHistory().size(), 2u);
  EXPECT_TRUE(caught.empty());
}

TEST_F(JniHostTest, DestroyWaitsForNonDaemonThreadsOnly) {
  JavaVM* vm = host.vm();
  std::mutex m;
  std::condition_variable cv;
  bool attached = false, release = false, userAttached = false;
  std::atomic<bool> destroyedSeen{false};
  host.onDestroy([&] { destroyedSeen = true; });
  // The daemon stays attached right through DestroyJavaVM, which must not wait for it. It is
  // released only after the destroy has returned.
  std::thread daemon([&] {
    JNIEnv* e = nullptr;
    vm->AttachCurrentThreadAsDaemon(reinterpret_cast<void**>(&e), nullptr);
    std::unique_lock<std::mutex> lock(m);
    attached = true;
    cv.notify_all();
    cv.wait(lock, [&] { return release; });
  });
  {
    std::unique_lock<std::mutex> lock(m);
    cv.wait(lock, [&] { return attached; });
  }
  std::thread user([&] {
    JNIEnv* e = nullptr;
    vm->AttachCurrentThread(reinterpret_cast<void**>(&e), nullptr);
    {
      std::lock_guard<std::mutex> lock(m);
      userAttached = true;
    }
    cv.notify_all();
    // The pause gives DestroyJavaVM time to run. If it did not wait for this thread, destroyedSeen
    // would already be true here.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(destroyedSeen); // DestroyJavaVM still waits for this thread
    vm->DetachCurrentThread();
  });
  {
    // Destroy only once the thread is attached: before that it has nothing to wait for.
    std::unique_lock<std::mutex> lock(m);
    cv.wait(lock, [&] { return userAttached; });
  }
  // DestroyJavaVM returns once the user thread detaches, while the daemon is still attached.
  EXPECT_EQ(vm->DestroyJavaVM(), JNI_OK);
  EXPECT_TRUE(destroyedSeen);
  EXPECT_TRUE(host.destroyed());
  user.join();
  {
    std::lock_guard<std::mutex> lock(m);
    release = true;
  }
  cv.notify_all();
  daemon.join();
}

// No fixture here, so the default handler prints and aborts. EXPECT_DEATH runs each statement in a
// child process and matches its stderr.
TEST(JniHostDeathTest, UnimplementedFunctionsAbortNamingThemselves) {
  jnihost::Host host;
  JNIEnv* env = host.env();
  jobject o = host.newObject("java/lang/Object");
  EXPECT_DEATH(env->MonitorEnter(o), "JNI host: MonitorEnter is not implemented");
  // The arguments are never looked at, because an unimplemented function aborts as soon as it is
  // called.
  EXPECT_DEATH(env->RegisterNatives(nullptr, nullptr, 0), "JNI host: RegisterNatives is not implemented");
}

TEST(JniHostDeathTest, FaultsAbortByDefault) {
  jnihost::Host host;
  JNIEnv* env = host.env();
  jstring s = host.newString("x");
  const char* chars = env->GetStringUTFChars(s, nullptr);
  env->ReleaseStringUTFChars(s, chars);
  // The second release of the same buffer goes to the default handler, which prints the prefixed
  // message and aborts.
  EXPECT_DEATH(env->ReleaseStringUTFChars(s, chars), "JNI host: ReleaseStringUTFChars: a buffer that was never");
}

} // namespace
