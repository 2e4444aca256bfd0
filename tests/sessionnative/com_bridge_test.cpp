// The COM bridge through the JNI host: a test-made IDispatch that records what Invoke is given
// (argument order, named arguments) and counts its references, and the automation objects Wine
// really has (Scripting.FileSystemObject, Scripting.Dictionary, WScript.Shell).
#include <windows.h>

#include <oleauto.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "jni_host.h"
#include "session_exports.h"
#include "wine_process.h"

using jnihost::value;

namespace {

// The bridge finds this Java class by name to wrap each result; one test shows that a host without
// it gets null back.
constexpr const char* kVariantClass = "com/nvk/utils/com/Variant";
// These are the DISPIDs that GetIDsOfNames hands out for "Echo" and "Value".
constexpr DISPID kEcho = 1;
constexpr DISPID kValue = 2;

// An automation object that keeps a copy of each call's arguments. "Value" is a property that,
// like every real one, refuses a put without the named argument DISPID_PROPERTYPUT; "Echo" answers
// its first argument.
class RecordingDispatch : public IDispatch {
public:
  // A record of one Invoke call: its flags, its positional arguments as text and its
  // named-argument DISPIDs.
  struct Call {
    WORD flags;
    std::vector<std::wstring> arguments; // rgvarg order, each as text
    std::vector<DISPID> named;
  };

  // Clears the stored property value, which frees any BSTR that a put left in it.
  ~RecordingDispatch() { VariantClear(&value_); }
  ULONG references() const { return references_; }
  const std::vector<Call>& calls() const { return calls_; }

  // Only IUnknown and IDispatch are answered; for any other interface *out is left untouched.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (iid != IID_IUnknown && iid != IID_IDispatch) return E_NOINTERFACE;
    *out = this;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  // Release never deletes, so a test proves it leaked nothing when the count returns to the
  // starting 1.
  ULONG STDMETHODCALLTYPE Release() override { return --references_; } // lives on the test's stack
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  // Only single-name lookups are accepted, which is all the bridge needs for a member name.
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    if (count != 1) return E_INVALIDARG;
    const std::wstring name = names[0];
    if (name == L"Echo")
      *ids = kEcho;
    else if (name == L"Value")
      *ids = kValue;
    else
      return DISP_E_UNKNOWNNAME;
    return S_OK;
  }
  // Every call is recorded before it is dispatched, so calls that fail also appear in calls().
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* parameters, VARIANT* result,
                                   EXCEPINFO*, UINT*) override {
    Call call{flags, {}, {}};
    // rgvarg holds the arguments last first, so arguments keeps that reversed order.
    for (UINT i = 0; i < parameters->cArgs; ++i) call.arguments.push_back(textOf(parameters->rgvarg[i]));
    for (UINT i = 0; i < parameters->cNamedArgs; ++i) call.named.push_back(parameters->rgdispidNamedArgs[i]);
    calls_.push_back(call);
    // rgvarg[cArgs - 1] is the caller's first argument. With no arguments, S_OK is returned and
    // result is left untouched.
    if (id == kEcho) return parameters->cArgs ? VariantCopy(result, &parameters->rgvarg[parameters->cArgs - 1]) : S_OK;
    // A put must carry exactly one named argument, DISPID_PROPERTYPUT, and its value arrives in
    // rgvarg[0].
    if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
      if (parameters->cNamedArgs != 1 || parameters->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT)
        return DISP_E_PARAMNOTOPTIONAL;
      return VariantCopy(&value_, &parameters->rgvarg[0]);
    }
    // Gets and any other call kind answer the stored value, which is VT_EMPTY until the first put.
    return VariantCopy(result, &value_);
  }

  // Objects get fixed text instead of being converted, because converting a VT_DISPATCH asks the
  // object for its default value through Invoke.
  static std::wstring textOf(const VARIANT& v) {
    VARIANT text;
    VariantInit(&text);
    if (V_VT(&v) == VT_DISPATCH) return L"<object>";
    if (FAILED(VariantChangeType(&text, const_cast<VARIANT*>(&v), 0, VT_BSTR))) return L"<?>";
    // A null BSTR counts as an empty string in OLE, so it becomes "".
    std::wstring result(V_BSTR(&text) ? V_BSTR(&text) : L"");
    VariantClear(&text);
    return result;
  }

private:
  // The count starts at 1 for the test's own ownership of the stack object.
  ULONG references_ = 1;
  std::vector<Call> calls_;
  // Zero-initialised, the stored value starts as VT_EMPTY.
  VARIANT value_{};
};

using NewVariant = jlong(JNICALL*)(JNIEnv*, jclass);
using OfPointer = void(JNICALL*)(JNIEnv*, jclass, jlong);
using Create = jlong(JNICALL*)(JNIEnv*, jclass, jstring);
using Invoke = jobject(JNICALL*)(JNIEnv*, jclass, jlong, jstring, jint);
using InvokeArgs = jobject(JNICALL*)(JNIEnv*, jclass, jlong, jstring, jint, jobjectArray);
template <typename T> using Getter = T(JNICALL*)(JNIEnv*, jclass, jlong);
template <typename T> using Setter = void(JNICALL*)(JNIEnv*, jclass, jlong, T);

// Each test gets a JNI host in which the Variant class is defined with a long field variantID
// holding a VARIANT's address. Every VARIANT made through the fixture or returned by call() is
// listed in made and freed in TearDown.
class ComBridge : public ::testing::Test {
protected:
  ComBridge() {
    host.setFaultHandler([this](const std::string& message) { faults.push_back(message); });
    // Without this class the bridge cannot wrap results, which the bare-host test relies on.
    host.defineClass(kVariantClass);
    host.addField(kVariantClass, "variantID", "J");
    // As the Java class does: each Variant makes its own VARIANT.
    host.addMethod(kVariantClass, "<init>", "()V", [this](JNIEnv* e, jobject self, const jvalue*) {
      // The VARIANT made for a constructed Variant is not listed in made.
      host.setFieldValue(self, "variantID", value(newVariant(e, nullptr)));
      return jnihost::noValue();
    });
  }
  // The fixture cannot work without the library or these exports, so a missing one stops the test
  // at once.
  void SetUp() override { ASSERT_TRUE(library.loaded() && newVariant && cleanupVariant && invokeArgs); }
  void TearDown() override {
    // VARIANTs are freed before the checks, so any fault the frees raise is also reported.
    for (jlong v : made) cleanupVariant(env, nullptr, v);
    EXPECT_TRUE(faults.empty()) << faults.front();
    EXPECT_TRUE(host.outstandingAcquisitions().empty());
    // A Java exception left pending by an export fails the test and names the exception's class.
    EXPECT_FALSE(host.exceptionPending()) << host.pendingExceptionClass();
  }

  // All COM exports belong to NativeCOMUtil; the size counts a jlong as 8 bytes, so env, class and
  // a handle make 16.
  template <typename F> jnihost::NativeMethod<F> method(const char* name, int bytes) const {
    return library.method<F>("NativeCOMUtil", name, bytes);
  }

  // A Java Variant whose VARIANT the test fills; freed at the end of the test.
  jobject variant() {
    jobject object = host.newObject(kVariantClass);
    const jlong v = newVariant(env, nullptr);
    host.setFieldValue(object, "variantID", value(v));
    made.push_back(v);
    return object;
  }
  jobject stringVariant(const char* text) {
    jobject object = variant();
    setString(env, nullptr, idOf(object), host.newString(text));
    return object;
  }
  jobject integerVariant(jint number) {
    jobject object = variant();
    setInteger(env, nullptr, idOf(object), number);
    return object;
  }
  jlong idOf(jobject object) { return host.fieldValue(object, "variantID").j; }
  // A Variant's id is its VARIANT's address, so a test can set its type and contents directly.
  VARIANT* pointerOf(jobject object) { return reinterpret_cast<VARIANT*>(static_cast<uintptr_t>(idOf(object))); }
  // Builds an Object[] that keeps the caller's order.
  jobjectArray arguments(const std::vector<jobject>& objects) {
    jobjectArray array =
        env->NewObjectArray(static_cast<jsize>(objects.size()), env->FindClass("java/lang/Object"), nullptr);
    for (size_t i = 0; i < objects.size(); ++i) env->SetObjectArrayElement(array, static_cast<jsize>(i), objects[i]);
    return array;
  }
  // Reads through getVariantAsString and gives "<null>" for a missing result or a null string.
  std::string text(jobject result) {
    if (!result) return "<null>";
    const jstring s = getString(env, nullptr, idOf(result));
    return s ? host.stringText(s) : "<null>";
  }
  // Any result Variant is listed in made, so TearDown frees it.
  jobject call(jlong dispatch, const char* member, jint kind, const std::vector<jobject>& args) {
    jobject result = invokeArgs(env, nullptr, dispatch, host.newString(member), kind, arguments(args));
    if (result) made.push_back(idOf(result));
    return result;
  }
  // Passes an object's address in the same jlong form that create() returns.
  jlong dispatchOf(IDispatch* object) { return static_cast<jlong>(reinterpret_cast<intptr_t>(object)); }

  const SessionLibrary library{windowsPathOf(KX_SESSION_DLL)};
  jnihost::Host host;
  JNIEnv* env = host.env();
  std::vector<std::string> faults;
  std::vector<jlong> made;
  const jnihost::NativeMethod<NewVariant> newVariant = method<NewVariant>("newVariant", 8);
  const jnihost::NativeMethod<OfPointer> cleanupVariant = method<OfPointer>("cleanupVariant", 16);
  const jnihost::NativeMethod<OfPointer> finished = method<OfPointer>("finished", 16);
  const jnihost::NativeMethod<Create> create = method<Create>("CoCreateInstance", 12);
  const jnihost::NativeMethod<Invoke> invoke = method<Invoke>("invoke", 24);
  const jnihost::NativeMethod<InvokeArgs> invokeArgs = method<InvokeArgs>("invokeArgs", 28);
  const jnihost::NativeMethod<Getter<jshort>> getType = method<Getter<jshort>>("getVariantType", 16);
  const jnihost::NativeMethod<Getter<jstring>> getString = method<Getter<jstring>>("getVariantAsString", 16);
  const jnihost::NativeMethod<Getter<jboolean>> getBoolean = method<Getter<jboolean>>("getVariantAsBoolean", 16);
  const jnihost::NativeMethod<Getter<jlong>> getDate = method<Getter<jlong>>("getVariantAsDate", 16);
  const jnihost::NativeMethod<Getter<jshort>> getShort = method<Getter<jshort>>("getVariantAsShort", 16);
  const jnihost::NativeMethod<Getter<jint>> getInteger = method<Getter<jint>>("getVariantAsInteger", 16);
  const jnihost::NativeMethod<Getter<jlong>> getDispatch = method<Getter<jlong>>("getVariantAsDispatch", 16);
  const jnihost::NativeMethod<Setter<jstring>> setString = method<Setter<jstring>>("setVariantAsString", 20);
  const jnihost::NativeMethod<Setter<jint>> setInteger = method<Setter<jint>>("setVariantAsInteger", 20);
  const jnihost::NativeMethod<Setter<jshort>> setShort = method<Setter<jshort>>("setVariantAsShort", 20);
  const jnihost::NativeMethod<Setter<jboolean>> setBoolean = method<Setter<jboolean>>("setVariantAsBoolean", 20);
};

} // namespace

TEST_F(ComBridge, ArgumentsArriveLastFirstAsCopiesOfTheirOwn) {
  RecordingDispatch object;
  const jobject a = stringVariant("first");
  const jobject b = variant();
  // b's VARIANT is written directly to hold the object, and AddRef accounts for that reference, so
  // the count becomes 2.
  VARIANT* held = pointerOf(b);
  V_VT(held) = VT_DISPATCH;
  V_DISPATCH(held) = &object;
  object.AddRef();

  // Echo returns the caller's first argument, here "first".
  const jobject echoed = call(dispatchOf(&object), "Echo", DISPATCH_METHOD, {a, b, integerVariant(7)});
  ASSERT_NE(echoed, nullptr);
  EXPECT_EQ(text(echoed), "first");
  ASSERT_EQ(object.calls().size(), 1u);
  // Recorded last first, the arguments 7, object and "first" arrive as "7", "<object>", "first".
  EXPECT_EQ(object.calls()[0].arguments, (std::vector<std::wstring>{L"7", L"<object>", L"first"}));
  EXPECT_TRUE(object.calls()[0].named.empty());
  // The arguments were copies: the caller's values are intact and the object holds no extra reference.
  EXPECT_EQ(object.references(), 2u);
  EXPECT_EQ(text(a), "first");
  // Three more calls that pass the object leave the count at 2, so each copy the bridge makes is
  // released again.
  for (int round = 0; round < 3; ++round) call(dispatchOf(&object), "Echo", DISPATCH_METHOD, {a, b});
  EXPECT_EQ(object.references(), 2u);
  // Freeing b releases its reference, so the count drops to 1. b is removed from made so TearDown
  // does not free it twice.
  cleanupVariant(env, nullptr, idOf(b));
  made.erase(std::find(made.begin(), made.end(), idOf(b)));
  EXPECT_EQ(object.references(), 1u);
}

TEST_F(ComBridge, PropertyPutsNameTheirValueArgument) {
  RecordingDispatch object;
  // For both put kinds the bridge must add DISPID_PROPERTYPUT as the named argument; otherwise the
  // object answers DISP_E_PARAMNOTOPTIONAL and the call gives null.
  for (const jint kind : {DISPATCH_PROPERTYPUT, DISPATCH_PROPERTYPUTREF}) {
    SCOPED_TRACE(kind);
    ASSERT_NE(call(dispatchOf(&object), "Value", kind, {stringVariant("stored")}), nullptr);
    EXPECT_EQ(object.calls().back().named, std::vector<DISPID>{DISPID_PROPERTYPUT});
    EXPECT_EQ(text(call(dispatchOf(&object), "Value", DISPATCH_PROPERTYGET, {})), "stored");
    EXPECT_TRUE(object.calls().back().named.empty());
  }
  // 16 lies outside the four DISPATCH_ flags, which are 1, 2, 4 and 8.
  EXPECT_EQ(call(dispatchOf(&object), "Value", 16, {}), nullptr) << "no such invocation kind";
  // An unknown name fails in GetIDsOfNames, so the call gives null.
  EXPECT_EQ(call(dispatchOf(&object), "Missing", DISPATCH_METHOD, {}), nullptr);
  // The failed calls leave no reference behind.
  EXPECT_EQ(object.references(), 1u);
}

TEST_F(ComBridge, GettersReadOnlyWhatTheVariantHolds) {
  const jobject words = stringVariant("not a number");
  // A string variant gives 0 from each numeric and object getter rather than being converted.
  EXPECT_EQ(getInteger(env, nullptr, idOf(words)), 0);
  EXPECT_EQ(getShort(env, nullptr, idOf(words)), 0);
  EXPECT_EQ(getDate(env, nullptr, idOf(words)), 0);
  EXPECT_EQ(getDispatch(env, nullptr, idOf(words)), 0);
  // Reading with the other getters leaves the type as VT_BSTR.
  EXPECT_EQ(getType(env, nullptr, idOf(words)), VT_BSTR);

  const jobject number = integerVariant(-42);
  EXPECT_EQ(getInteger(env, nullptr, idOf(number)), -42);
  EXPECT_EQ(getShort(env, nullptr, idOf(number)), -42);
  // The string getter turns an integer into its decimal text.
  EXPECT_EQ(text(number), "-42");
  EXPECT_EQ(getDispatch(env, nullptr, idOf(number)), 0);

  const jobject flag = variant();
  setBoolean(env, nullptr, idOf(flag), JNI_TRUE);
  EXPECT_EQ(getType(env, nullptr, idOf(flag)), VT_BOOL);
  EXPECT_TRUE(getBoolean(env, nullptr, idOf(flag)));
  // setShort replaces the boolean, so the type becomes VT_I2.
  setShort(env, nullptr, idOf(flag), 12);
  EXPECT_EQ(getType(env, nullptr, idOf(flag)), VT_I2);
  EXPECT_EQ(getShort(env, nullptr, idOf(flag)), 12);

  // An empty string is stored as VT_BSTR with a null BSTR, and it reads back as "".
  const jobject empty = stringVariant("");
  EXPECT_EQ(getType(env, nullptr, idOf(empty)), VT_BSTR);
  EXPECT_EQ(V_BSTR(pointerOf(empty)), nullptr);
  EXPECT_EQ(text(empty), "");

  const jobject date = variant();
  // The date getter gives the whole days, truncated toward zero: 45000.9 gives 45000 and -1.5
  // gives -1.
  for (const auto& [days, whole] : {std::pair{45000.9, 45000LL}, std::pair{-1.5, -1LL}}) {
    V_VT(pointerOf(date)) = VT_DATE;
    V_DATE(pointerOf(date)) = days;
    EXPECT_EQ(getDate(env, nullptr, idOf(date)), whole);
  }
  // Non-ASCII UTF-8 text comes back unchanged after being stored.
  EXPECT_EQ(text(stringVariant("h\xC3\xA9llo")), "h\xC3\xA9llo");
}

TEST_F(ComBridge, SettersReleaseWhatTheVariantHeldAndFailureValuesAreNoPointers) {
  RecordingDispatch object;
  const jobject holder = variant();
  // The holder keeps a reference to the object, which brings the count to 2.
  V_VT(pointerOf(holder)) = VT_DISPATCH;
  V_DISPATCH(pointerOf(holder)) = &object;
  object.AddRef();
  // Setting an integer must release the object held before, so the count falls back to 1.
  setInteger(env, nullptr, idOf(holder), 1);
  EXPECT_EQ(object.references(), 1u);

  // 0 is a null handle and -1 is what create() gives on failure; every export must accept both
  // without a fault, with getters giving 0 or null.
  for (const jlong none : {0LL, -1LL}) {
    SCOPED_TRACE(none);
    finished(env, nullptr, none);
    cleanupVariant(env, nullptr, none);
    setInteger(env, nullptr, none, 1);
    EXPECT_EQ(getType(env, nullptr, none), 0);
    EXPECT_EQ(getString(env, nullptr, none), nullptr);
    EXPECT_EQ(invoke(env, nullptr, none, host.newString("Echo"), DISPATCH_METHOD), nullptr);
  }
}

TEST_F(ComBridge, AMissingVariantClassOrArgumentGivesNull) {
  RecordingDispatch object;
  // A String is not a Variant, so the call is refused before Invoke, as the empty call list shows.
  EXPECT_EQ(call(dispatchOf(&object), "Echo", DISPATCH_METHOD, {host.newString("no Variant")}), nullptr);
  EXPECT_EQ(call(dispatchOf(&object), "Echo", DISPATCH_METHOD, {nullptr}), nullptr);
  EXPECT_TRUE(object.calls().empty());

  // In a host with no Variant class, invoke gives null and leaves no exception pending.
  jnihost::Host bare; // no Variant class at all
  const auto bareInvoke = library.method<Invoke>("NativeCOMUtil", "invoke", 24);
  EXPECT_EQ(bareInvoke(bare.env(), nullptr, dispatchOf(&object), bare.newString("Echo"), DISPATCH_METHOD), nullptr);
  EXPECT_FALSE(bare.exceptionPending());
  // The failed calls took no reference to the object.
  EXPECT_EQ(object.references(), 1u);
}

TEST_F(ComBridge, AutomationObjectsOfTheSystem) {
  // An unknown ProgID gives -1.
  EXPECT_EQ(create(env, nullptr, host.newString("Kx.NoSuchObject")), -1);

  const jlong dictionary = create(env, nullptr, host.newString("Scripting.Dictionary"));
  ASSERT_NE(dictionary, -1);
  // Item is put with two arguments, the key and the value, and read back with the key alone.
  ASSERT_NE(call(dictionary, "Item", DISPATCH_PROPERTYPUT, {stringVariant("key"), integerVariant(31)}), nullptr);
  EXPECT_EQ(getInteger(env, nullptr, idOf(call(dictionary, "Item", DISPATCH_PROPERTYGET, {stringVariant("key")}))), 31);
  // After one put the dictionary counts one entry.
  EXPECT_EQ(getInteger(env, nullptr, idOf(call(dictionary, "Count", DISPATCH_PROPERTYGET, {}))), 1);
  EXPECT_EQ(call(dictionary, "NoSuchMember", DISPATCH_METHOD, {}), nullptr);
  // finished releases the object that create() returned.
  finished(env, nullptr, dictionary);

  const jlong files = create(env, nullptr, host.newString("Scripting.FileSystemObject"));
  ASSERT_NE(files, -1);
  EXPECT_TRUE(getBoolean(env, nullptr, idOf(call(files, "FolderExists", DISPATCH_METHOD, {stringVariant("C:\\")}))));
  const jobject folder = call(files, "GetFolder", DISPATCH_METHOD, {stringVariant("C:\\")});
  ASSERT_NE(folder, nullptr);
  // GetFolder's result holds an object, and its address serves as a handle for further calls.
  const jlong folderDispatch = getDispatch(env, nullptr, idOf(folder));
  ASSERT_NE(folderDispatch, 0);
  EXPECT_EQ(getType(env, nullptr, idOf(folder)), VT_DISPATCH);
  EXPECT_EQ(text(call(folderDispatch, "Path", DISPATCH_PROPERTYGET, {})), "C:\\");
  // The folder handle is released as well as the FileSystemObject itself.
  finished(env, nullptr, folderDispatch);
  finished(env, nullptr, files);

  // The variable is set in this process for the shell object to expand, and it is removed at the
  // end.
  SetEnvironmentVariableA("KX_COM_TEST", "shell value");
  const jlong shell = create(env, nullptr, host.newString("WScript.Shell"));
  ASSERT_NE(shell, -1);
  // Wine's answer counts the terminator in the string's stored length.
  EXPECT_STREQ(
      text(call(shell, "ExpandEnvironmentStrings", DISPATCH_METHOD, {stringVariant("<%KX_COM_TEST%>")})).c_str(),
      "<shell value>");
  finished(env, nullptr, shell);
  SetEnvironmentVariableA("KX_COM_TEST", nullptr);
}
