// WQL queries for the Java side: connect, query into a KXWmiQueryResult, disconnect. Every value
// reaches Java as text.
#include <windows.h>

#include <jni.h>
#include <wbemidl.h>

#include "frame/com_ptr_win32.h"
#include "frame/trace_log.h"
#include "jni_support.h"
#include "wmi/wmi_connection_win32.h"

namespace {

constexpr const char* kTag = "KXCom";

// The method ids of KXWmiQueryResult, looked up once per query. All three must be found before any
// row is read.
struct ResultMethods {
  jmethodID newResult = nullptr;
  jmethodID addPropertyName = nullptr;
  jmethodID addPropertyValue = nullptr;
};

// The length comes from the BSTR, so embedded zeros survive. The result is null on failure, with
// the Java exception already cleared.
jstring javaString(JNIEnv* env, const wchar_t* text, UINT length) {
  static_assert(sizeof(wchar_t) == sizeof(jchar), "COM strings are UTF-16");
  jstring s = env->NewString(reinterpret_cast<const jchar*>(text), static_cast<jsize>(length));
  if (!s) kxjni::clearException(env);
  return s;
}

// Owns a SAFEARRAY filled through receive() and destroys it, together with its contents, when it
// goes out of scope.
class SafeArrayOwner {
public:
  ~SafeArrayOwner() {
    if (array_) SafeArrayDestroy(array_);
  }
  SAFEARRAY** receive() { return &array_; }
  SAFEARRAY* get() const { return array_; }

private:
  SAFEARRAY* array_ = nullptr;
};

class VariantOwner {
public:
  // VariantInit makes the destructor's VariantClear valid even when nothing was ever stored.
  VariantOwner() { VariantInit(&value_); }
  ~VariantOwner() { VariantClear(&value_); }
  VARIANT* get() { return &value_; }

private:
  VARIANT value_;
};

// The property's value as text, or nothing (traced when it could not be read or converted).
bool propertyText(IWbemClassObject* row, BSTR name, OwnedBstr* text) {
  const std::string nameText = utf8FromWide(name, static_cast<int>(SysStringLen(name)));
  VariantOwner value;
  if (FAILED(row->Get(name, 0, value.get(), nullptr, nullptr))) {
    traceLog(kTag, "Unable to get value of %s\n", nameText.c_str());
    return false;
  }
  const VARTYPE type = value.get()->vt;
  // An empty or null property gives no text and is not traced, so its name gets no value.
  if (type == VT_EMPTY || type == VT_NULL) return false;
  VariantOwner converted;
  // Whatever the property's type, it is asked for as a BSTR. A type that cannot be converted is
  // traced and skipped.
  if (FAILED(VariantChangeType(converted.get(), value.get(), 0, VT_BSTR))) {
    traceLog(kTag, "\tUnable to convert variant type for %s type:%d\n", nameText.c_str(), static_cast<int>(type));
    return false;
  }
  *text->receive() = converted.get()->bstrVal;
  converted.get()->vt = VT_EMPTY; // the string now belongs to text
  return true;
}

// One row: newResult, then its names (first row only) and values. False when Java failed.
bool addRow(JNIEnv* env, jobject result, const ResultMethods& methods, IWbemClassObject* row, bool firstRow) {
  // newResult opens a row in the Java object before any of its names or values are added.
  env->CallVoidMethod(result, methods.newResult);
  if (kxjni::clearException(env)) return false;
  SafeArrayOwner names;
  // WBEM_FLAG_NONSYSTEM_ONLY leaves out the system properties, those whose names begin with two
  // underscores.
  const HRESULT listed = row->GetNames(nullptr, WBEM_FLAG_ALWAYS | WBEM_FLAG_NONSYSTEM_ONLY, nullptr, names.receive());
  if (FAILED(listed) || !names.get()) {
    traceLog(kTag, "Unable to enumerate class names. Error 0x%08x\n", static_cast<unsigned>(listed));
    // A row whose names cannot be listed stays empty but does not end the query.
    return true;
  }
  // Because upper starts below lower, the loop does nothing if the bound calls fail.
  LONG lower = 0, upper = -1;
  SafeArrayGetLBound(names.get(), 1, &lower);
  SafeArrayGetUBound(names.get(), 1, &upper);
  for (LONG i = lower; i <= upper; ++i) {
    OwnedBstr name;
    // An element that cannot be read is skipped rather than ending the row.
    if (FAILED(SafeArrayGetElement(names.get(), &i, name.receive()))) continue;
    const kxjni::LocalRef<jstring> javaName(env, javaString(env, name.get(), name.length()));
    if (!javaName) return false;
    // Names go to Java from the first row only. Later rows add values against those same names.
    if (firstRow) {
      env->CallVoidMethod(result, methods.addPropertyName, javaName.get());
      if (kxjni::clearException(env)) return false;
    }
    OwnedBstr text;
    // A property without text has still had its name sent on the first row, but it gets no value.
    if (!propertyText(row, name.get(), &text)) continue;
    const kxjni::LocalRef<jstring> javaValue(env, javaString(env, text.get(), text.length()));
    if (!javaValue) return false;
    env->CallVoidMethod(result, methods.addPropertyValue, javaName.get(), javaValue.get());
    if (kxjni::clearException(env)) return false;
  }
  return true;
}

} // namespace

extern "C" {

JNIEXPORT jboolean JNICALL Java_ommel_hidden_KXNativeAPI_initKXCom(JNIEnv*, jclass) {
  return wmiConnect() ? JNI_TRUE : JNI_FALSE;
}

JNIEXPORT void JNICALL Java_ommel_hidden_KXNativeAPI_disconnectKXCom(JNIEnv*, jclass) { wmiDisconnect(); }

JNIEXPORT jobject JNICALL Java_ommel_hidden_KXNativeAPI_queryKXCom(JNIEnv* env, jclass, jstring query) {
  const kxjni::Utf8String queryText(env, query);
  // A query string that cannot be read as text gives null.
  if (!queryText) return nullptr;
  traceLog(kTag, "Creating class enumerator.\n");
  const ComPtr<IWbemServices> services = wmiServices();
  if (!services) {
    traceLog(kTag, "Query '%s' made without a connection\n", queryText.c_str());
    return nullptr;
  }
  const OwnedBstr language(SysAllocString(L"WQL"));
  const OwnedBstr wql(bstrFromAnsi(queryText.c_str()));
  ComPtr<IEnumWbemClassObject> rows;
  // bstrFromAnsi gives null when it fails. That case is reported as E_OUTOFMEMORY without calling
  // WMI.
  const HRESULT ran =
      wql.get() ? services->ExecQuery(language.get(), wql.get(), WBEM_FLAG_FORWARD_ONLY | WBEM_FLAG_RETURN_IMMEDIATELY,
                                      nullptr, rows.receive())
                : E_OUTOFMEMORY;
  if (FAILED(ran)) {
    traceLog(kTag, "Query '%s' failed with error 0x%08x\n", queryText.c_str(), static_cast<unsigned>(ran));
    return nullptr;
  }
  traceLog(kTag, "Creating WMI result\n");
  const kxjni::LocalRef<jclass> resultClass(env, kxjni::findClass(env, "ommel/kxutils/wmi/KXWmiQueryResult"));
  if (!resultClass) {
    traceLog(kTag, "KXWmiQueryResult is NULL\n");
    return nullptr;
  }
  traceLog(kTag, "Retrieving callback methods\n");
  ResultMethods methods;
  methods.newResult = kxjni::methodId(env, resultClass.get(), "newResult", "()V");
  methods.addPropertyName = kxjni::methodId(env, resultClass.get(), "addPropertyName", "(Ljava/lang/String;)V");
  methods.addPropertyValue =
      kxjni::methodId(env, resultClass.get(), "addPropertyValue", "(Ljava/lang/String;Ljava/lang/String;)V");
  // Any missing method gives null, rather than a result that could not be filled.
  if (!methods.newResult || !methods.addPropertyName || !methods.addPropertyValue) {
    traceLog(kTag, "KXWmiQueryResult methods are NULL\n");
    return nullptr;
  }
  traceLog(kTag, "Initialising result object\n");
  kxjni::LocalRef<jobject> result(env, kxjni::newObject(env, resultClass.get()));
  if (!result) {
    traceLog(kTag, "KXWmiQueryResult instance is NULL\n");
    return nullptr;
  }
  // firstRow is true only on the first pass, and that decides when names are sent.
  for (bool firstRow = true;; firstRow = false) {
    ComPtr<IWbemClassObject> row;
    ULONG returned = 0;
    // WBEM_INFINITE waits for each row. Any answer other than WBEM_S_NO_ERROR stops the loop with
    // the rows gathered so far, whether it marks the end of the rows or a failure.
    if (rows->Next(static_cast<LONG>(WBEM_INFINITE), 1, row.receive(), &returned) != WBEM_S_NO_ERROR || returned == 0)
      break;
    // Java could not take a row (out of memory): half a result would be a wrong one.
    if (!addRow(env, result.get(), methods, row.get(), firstRow)) return nullptr;
  }
  return result.release();
}

} // extern "C"
