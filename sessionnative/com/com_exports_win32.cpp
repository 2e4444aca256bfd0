// Exports of com.nvk.utils.NativeCOMUtil: late-bound calls of COM automation objects. IDispatch and
// VARIANT pointers cross to Java as long values (sign-extended in the 32-bit build) and come back
// only through these exports; 0 and -1, the failure values Java may hold, are never used as pointers.
#include <windows.h>

#include <oleauto.h>

#include <cstdint>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "jni_support.h"

namespace {

constexpr const char* kVariantClass = "com/nvk/utils/com/Variant";

template <typename T> T* fromJava(jlong value) {
  if (value == 0 || value == -1) return nullptr;
  return reinterpret_cast<T*>(static_cast<uintptr_t>(value)); // the low 32 bits in the 32-bit build
}

jlong toJava(const void* pointer) { return static_cast<jlong>(reinterpret_cast<intptr_t>(pointer)); }

void report(const char* format, HRESULT result) {
  std::printf(format, static_cast<int>(result));
  std::fflush(stdout);
}

// A Java string's UTF-16 characters, terminated (the JVM hands them out without a terminator).
std::wstring utf16Of(JNIEnv* env, jstring text) {
  if (!text) return std::wstring();
  const jsize length = env->GetStringLength(text);
  const jchar* chars = env->GetStringChars(text, nullptr);
  if (!chars) {
    kxjni::clearException(env);
    return std::wstring();
  }
  std::wstring copy(reinterpret_cast<const wchar_t*>(chars), static_cast<size_t>(length));
  env->ReleaseStringChars(text, chars);
  return copy;
}

bool initialiseCom() {
  const HRESULT result = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  // A thread that joined a single-threaded apartment before can make the calls there.
  if (SUCCEEDED(result) || result == RPC_E_CHANGED_MODE) return true;
  report("[COM] Unable to initialize com. (%d)\n", result);
  return false;
}

// The VARIANT that a Java Variant object holds; nullptr for null, a non-Variant or an empty one.
VARIANT* variantOf(JNIEnv* env, jobject object) {
  jlong id = 0;
  return object && kxjni::getLong(env, object, "variantID", &id) ? fromJava<VARIANT>(id) : nullptr;
}

// The value converted to the type asked for, without calling into an object for its value.
// Returns false (leaving out cleared) when the VARIANT cannot be read as that type.
bool readAs(jlong variant, VARTYPE type, VARIANT& out) {
  VariantInit(&out);
  VARIANT* v = fromJava<VARIANT>(variant);
  if (!v) return false;
  return SUCCEEDED(VariantChangeType(&out, v, VARIANT_NOVALUEPROP, type));
}

// Arguments for IDispatch::Invoke: copies of the Java Variants' values, the last one first.
class Arguments {
public:
  ~Arguments() {
    for (VARIANT& v : values_) VariantClear(&v);
  }
  bool collect(JNIEnv* env, jobjectArray args) {
    const jsize count = args ? env->GetArrayLength(args) : 0;
    values_.resize(static_cast<size_t>(count));
    for (VARIANT& v : values_) VariantInit(&v);
    for (jsize i = 0; i < count; ++i) {
      kxjni::LocalRef<jobject> element(env, env->GetObjectArrayElement(args, i));
      VARIANT* source = variantOf(env, element.get());
      if (!source) {
        std::printf("[COM] Argument %d is no Variant\n", static_cast<int>(i));
        std::fflush(stdout);
        return false;
      }
      // A copy of its own: the caller's VARIANT keeps its strings and objects.
      const HRESULT result = VariantCopy(&values_[static_cast<size_t>(count - 1 - i)], source);
      if (FAILED(result)) {
        report("[COM] Unable to copy argument (%d)\n", result);
        return false;
      }
    }
    return true;
  }
  VARIANT* data() { return values_.empty() ? nullptr : values_.data(); }
  UINT count() const { return static_cast<UINT>(values_.size()); }

private:
  std::vector<VARIANT> values_;
};

bool acceptedKind(jint kind) {
  return kind == DISPATCH_METHOD || kind == DISPATCH_PROPERTYGET || kind == (DISPATCH_METHOD | DISPATCH_PROPERTYGET) ||
         kind == DISPATCH_PROPERTYPUT || kind == DISPATCH_PROPERTYPUTREF;
}

void freeVariant(VARIANT* v) {
  VariantClear(v);
  delete v;
}

jobject invokeMember(JNIEnv* env, jlong jdispatch, jstring jmember, jint kind, jobjectArray args) {
  IDispatch* dispatch = fromJava<IDispatch>(jdispatch);
  if (!dispatch) return nullptr;
  if (!acceptedKind(kind)) {
    std::printf("[COM] Unknown invocation kind %d\n", static_cast<int>(kind));
    std::fflush(stdout);
    return nullptr;
  }
  Arguments arguments;
  if (!arguments.collect(env, args)) return nullptr;

  std::wstring member = utf16Of(env, jmember);
  LPOLESTR names[] = {&member[0]};
  DISPID id = 0;
  HRESULT result = dispatch->GetIDsOfNames(IID_NULL, names, 1, 0, &id);
  if (FAILED(result)) {
    report("[COM] Unable to get attribute ID for attribute name (%d)\n", result);
    return nullptr;
  }

  DISPID propertyPut = DISPID_PROPERTYPUT;
  DISPPARAMS parameters{arguments.data(), nullptr, arguments.count(), 0};
  // A property put names its value argument, or Invoke refuses it.
  if (kind == DISPATCH_PROPERTYPUT || kind == DISPATCH_PROPERTYPUTREF) {
    parameters.rgdispidNamedArgs = &propertyPut;
    parameters.cNamedArgs = 1;
  }

  kxjni::LocalRef<jclass> variantClass(env, kxjni::findClass(env, kVariantClass));
  kxjni::LocalRef<jobject> resultObject(env, kxjni::newObject(env, variantClass.get()));
  VARIANT* resultValue = variantOf(env, resultObject.get());
  if (!resultValue) {
    std::printf("[COM] Unable to make a Variant for the result\n");
    std::fflush(stdout);
    return nullptr;
  }
  result = dispatch->Invoke(id, IID_NULL, 0, static_cast<WORD>(kind), &parameters, resultValue, nullptr, nullptr);
  if (result != S_OK) {
    // The Variant is not handed out, so its VARIANT is freed here and no longer named by it.
    freeVariant(resultValue);
    kxjni::setLong(env, resultObject.get(), "variantID", 0);
    report("[COM] Invoking iDispath failed (%d)\n", result);
    return nullptr;
  }
  return resultObject.release();
}

} // namespace

extern "C" {

JNIEXPORT jlong JNICALL Java_com_nvk_utils_NativeCOMUtil_CoCreateInstance(JNIEnv* env, jclass, jstring jprogId) {
  if (!initialiseCom()) return -1;
  const std::wstring progId = utf16Of(env, jprogId);
  CLSID clsid{};
  IUnknown* unknown = nullptr;
  HRESULT result = CLSIDFromProgID(progId.c_str(), &clsid);
  if (SUCCEEDED(result))
    result = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, IID_IUnknown,
                              reinterpret_cast<void**>(&unknown));
  if (FAILED(result)) {
    report("[COM] Unable to get CLSID from ProgID (%d)\n", result);
    return -1;
  }
  IDispatch* dispatch = nullptr;
  result = unknown->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch));
  unknown->Release();
  if (FAILED(result)) {
    report("[COM] Unable to get IDispatch from IUnknown (%d)\n", result);
    return -1;
  }
  return toJava(dispatch);
}

JNIEXPORT void JNICALL Java_com_nvk_utils_NativeCOMUtil_finished(JNIEnv*, jclass, jlong jdispatch) {
  if (IDispatch* dispatch = fromJava<IDispatch>(jdispatch)) dispatch->Release();
}

JNIEXPORT jobject JNICALL Java_com_nvk_utils_NativeCOMUtil_invoke(JNIEnv* env, jclass, jlong dispatch, jstring member,
                                                                  jint kind) {
  return invokeMember(env, dispatch, member, kind, nullptr);
}

JNIEXPORT jobject JNICALL Java_com_nvk_utils_NativeCOMUtil_invokeArgs(JNIEnv* env, jclass, jlong dispatch,
                                                                      jstring member, jint kind, jobjectArray args) {
  return invokeMember(env, dispatch, member, kind, args);
}

JNIEXPORT jlong JNICALL Java_com_nvk_utils_NativeCOMUtil_newVariant(JNIEnv*, jclass) {
  VARIANT* v = new (std::nothrow) VARIANT;
  if (!v) return 0;
  VariantInit(v);
  return toJava(v);
}

JNIEXPORT void JNICALL Java_com_nvk_utils_NativeCOMUtil_cleanupVariant(JNIEnv*, jclass, jlong variant) {
  if (VARIANT* v = fromJava<VARIANT>(variant)) freeVariant(v);
}

JNIEXPORT jshort JNICALL Java_com_nvk_utils_NativeCOMUtil_getVariantType(JNIEnv*, jclass, jlong variant) {
  const VARIANT* v = fromJava<VARIANT>(variant);
  return v ? static_cast<jshort>(V_VT(v)) : 0;
}

JNIEXPORT jstring JNICALL Java_com_nvk_utils_NativeCOMUtil_getVariantAsString(JNIEnv* env, jclass, jlong variant) {
  VARIANT text;
  if (!readAs(variant, VT_BSTR, text)) return nullptr;
  const jchar empty = 0;
  const BSTR chars = V_BSTR(&text);
  const jstring result =
      env->NewString(chars ? reinterpret_cast<const jchar*>(chars) : &empty, static_cast<jsize>(SysStringLen(chars)));
  VariantClear(&text);
  if (!result) kxjni::clearException(env);
  return result;
}

JNIEXPORT jboolean JNICALL Java_com_nvk_utils_NativeCOMUtil_getVariantAsBoolean(JNIEnv*, jclass, jlong variant) {
  VARIANT value;
  return readAs(variant, VT_BOOL, value) && (V_BOOL(&value) & 0xFF) ? JNI_TRUE : JNI_FALSE;
}

JNIEXPORT jlong JNICALL Java_com_nvk_utils_NativeCOMUtil_getVariantAsDate(JNIEnv*, jclass, jlong variant) {
  VARIANT value;
  return readAs(variant, VT_DATE, value) ? static_cast<jlong>(V_DATE(&value)) : 0;
}

JNIEXPORT jshort JNICALL Java_com_nvk_utils_NativeCOMUtil_getVariantAsShort(JNIEnv*, jclass, jlong variant) {
  VARIANT value;
  return readAs(variant, VT_I2, value) ? V_I2(&value) : 0;
}

JNIEXPORT jint JNICALL Java_com_nvk_utils_NativeCOMUtil_getVariantAsInteger(JNIEnv*, jclass, jlong variant) {
  VARIANT value;
  return readAs(variant, VT_I4, value) ? V_I4(&value) : 0;
}

JNIEXPORT jlong JNICALL Java_com_nvk_utils_NativeCOMUtil_getVariantAsDispatch(JNIEnv*, jclass, jlong variant) {
  VARIANT* v = fromJava<VARIANT>(variant);
  if (!v) return 0;
  const HRESULT result = VariantChangeType(v, v, 0, VT_DISPATCH);
  if (FAILED(result) || !V_DISPATCH(v)) {
    report("[COM] Unable to convert variant to IDispatch (%d)\n", result);
    return 0;
  }
  V_DISPATCH(v)->AddRef();
  return toJava(V_DISPATCH(v));
}

JNIEXPORT void JNICALL Java_com_nvk_utils_NativeCOMUtil_setVariantAsString(JNIEnv* env, jclass, jlong variant,
                                                                           jstring value) {
  VARIANT* v = fromJava<VARIANT>(variant);
  if (!v) return;
  const std::wstring text = utf16Of(env, value);
  VariantClear(v);
  V_VT(v) = VT_BSTR;
  V_BSTR(v) = text.empty() ? nullptr : SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
}

JNIEXPORT void JNICALL Java_com_nvk_utils_NativeCOMUtil_setVariantAsInteger(JNIEnv*, jclass, jlong variant,
                                                                            jint value) {
  VARIANT* v = fromJava<VARIANT>(variant);
  if (!v) return;
  VariantClear(v);
  V_VT(v) = VT_I4;
  V_I4(v) = value;
}

JNIEXPORT void JNICALL Java_com_nvk_utils_NativeCOMUtil_setVariantAsShort(JNIEnv*, jclass, jlong variant,
                                                                          jshort value) {
  VARIANT* v = fromJava<VARIANT>(variant);
  if (!v) return;
  VariantClear(v);
  V_VT(v) = VT_I2;
  V_I2(v) = value;
}

JNIEXPORT void JNICALL Java_com_nvk_utils_NativeCOMUtil_setVariantAsBoolean(JNIEnv*, jclass, jlong variant,
                                                                            jboolean value) {
  VARIANT* v = fromJava<VARIANT>(variant);
  if (!v) return;
  VariantClear(v);
  V_VT(v) = VT_BOOL;
  V_BOOL(v) = value ? VARIANT_TRUE : VARIANT_FALSE;
}

} // extern "C"
