// WQL queries through the built library, against Wine's WMI, into a KXWmiQueryResult played by the
// JNI host that records every call the library makes on it.
#include <windows.h>

#include <objbase.h>

#include <algorithm>
#include <cctype>
#include <future>
#include <string>
#include <vector>

#include "java_caller.h"

namespace {

using Connect = jboolean(JNICALL*)(JNIEnv*, jclass);
using Disconnect = void(JNICALL*)(JNIEnv*, jclass);
using Query = jobject(JNICALL*)(JNIEnv*, jclass, jstring);

constexpr const char* kResultClass = "ommel/kxutils/wmi/KXWmiQueryResult";

class WmiExports : public JavaCallerTest {
protected:
  void SetUp() override {
    JavaCallerTest::SetUp();
    host.defineClass(kResultClass);
    host.addMethod(kResultClass, "newResult", "()V", [this](JNIEnv*, jobject, const jvalue*) {
      calls.push_back("row");
      return jnihost::noValue();
    });
    host.addMethod(kResultClass, "addPropertyName", "(Ljava/lang/String;)V",
                   [this](JNIEnv*, jobject, const jvalue* args) {
                     calls.push_back("name " + host.stringText(static_cast<jstring>(args[0].l)));
                     return jnihost::noValue();
                   });
    host.addMethod(kResultClass, "addPropertyValue", "(Ljava/lang/String;Ljava/lang/String;)V",
                   [this](JNIEnv*, jobject, const jvalue* args) {
                     calls.push_back(host.stringText(static_cast<jstring>(args[0].l)) + "=" +
                                     host.stringText(static_cast<jstring>(args[1].l)));
                     return jnihost::noValue();
                   });
  }
  void TearDown() override {
    disconnect(env, nullptr);
    JavaCallerTest::TearDown();
  }

  // The calls the query made on its result, or "null" for no result.
  std::vector<std::string> run(const std::string& wql) {
    calls.clear();
    const jobject result = query(env, nullptr, java(wql));
    if (!result) return {"null"};
    EXPECT_EQ(host.classNameOf(result), kResultClass);
    return calls;
  }

  const jnihost::NativeMethod<Connect> connect = method<Connect>("initKXCom", 8);
  const jnihost::NativeMethod<Disconnect> disconnect = method<Disconnect>("disconnectKXCom", 8);
  const jnihost::NativeMethod<Query> query = method<Query>("queryKXCom", 12);
  std::vector<std::string> calls;
};

std::string lowerCase(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Whether COM is initialised on the calling thread (an initialisation of ours is undone at once).
bool comInitialisedHere() {
  const HRESULT result = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  if (SUCCEEDED(result)) CoUninitialize();
  return result != S_OK;
}

} // namespace

TEST_F(WmiExports, OneRowOfTheOperatingSystemWithItsCaption) {
  ASSERT_TRUE(connect(env, nullptr));
  const auto calls = run("SELECT Caption FROM Win32_OperatingSystem");
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0], "row");
  EXPECT_EQ(calls[1], "name Caption");
  EXPECT_EQ(calls[2].rfind("Caption=Microsoft Windows ", 0), 0u) << calls[2];
}

// Numbers arrive as the system's text; each name is added once, while the first row is read.
TEST_F(WmiExports, ProcessRowsWithNamesFromTheFirstRowAndNumbersAsText) {
  ASSERT_TRUE(connect(env, nullptr));
  const std::string own = std::to_string(GetCurrentProcessId());
  auto calls = run("SELECT ProcessId FROM Win32_Process WHERE ProcessId = " + own);
  for (std::string& call : calls) call = lowerCase(call); // Wine spells the name ProcessID
  EXPECT_EQ(calls, (std::vector<std::string>{"row", "name processid", "processid=" + own}));

  const auto all = run("SELECT * FROM Win32_Process");
  std::vector<std::string> names;
  size_t rows = 0, values = 0;
  for (const std::string& call : all) {
    if (call == "row")
      ++rows;
    else if (call.rfind("name ", 0) == 0) {
      EXPECT_EQ(rows, 1u) << call << " added after the first row";
      names.push_back(call.substr(5));
    } else {
      ++values;
      EXPECT_NE(std::find(names.begin(), names.end(), call.substr(0, call.find('='))), names.end()) << call;
    }
  }
  EXPECT_GE(rows, 2u);
  EXPECT_GE(names.size(), 2u);
  EXPECT_LE(values, rows * names.size());
}

TEST_F(WmiExports, NoMatchGivesAnEmptyResultAndBadWqlGivesNull) {
  ASSERT_TRUE(connect(env, nullptr));
  EXPECT_EQ(run("SELECT Name FROM Win32_Process WHERE Name = 'no-such-process.exe'"), std::vector<std::string>{});
  EXPECT_EQ(run("SELEKT nothing FROM"), std::vector<std::string>{"null"});
  EXPECT_EQ(query(env, nullptr, nullptr), nullptr);
}

// Without a connection there is nothing to query through: no result instead of a crash.
TEST_F(WmiExports, AQueryWithoutAConnectionGivesNull) {
  EXPECT_EQ(run("SELECT Caption FROM Win32_OperatingSystem"), std::vector<std::string>{"null"});
  ASSERT_TRUE(connect(env, nullptr));
  disconnect(env, nullptr);
  EXPECT_EQ(run("SELECT Caption FROM Win32_OperatingSystem"), std::vector<std::string>{"null"});
  disconnect(env, nullptr); // a second disconnect has nothing to release
}

TEST_F(WmiExports, AMissingResultClassGivesNull) {
  jnihost::Host bare;
  bare.setFaultHandler([this](const std::string& message) { faults.push_back(message); });
  ASSERT_TRUE(connect(bare.env(), nullptr));
  EXPECT_EQ(query(bare.env(), nullptr, bare.newString("SELECT Caption FROM Win32_OperatingSystem")), nullptr);
  EXPECT_FALSE(bare.exceptionPending());
  disconnect(bare.env(), nullptr);
}

// A second connection replaces the first and releases it, its COM initialisation included: after one
// disconnect this thread is back where it started.
TEST_F(WmiExports, ASecondConnectReleasesTheFirst) {
  ASSERT_FALSE(comInitialisedHere());
  ASSERT_TRUE(connect(env, nullptr));
  ASSERT_TRUE(connect(env, nullptr));
  EXPECT_EQ(run("SELECT Caption FROM Win32_OperatingSystem").size(), 3u);
  disconnect(env, nullptr);
  EXPECT_FALSE(comInitialisedHere());
}

// A Java thread that made its own single-threaded apartment and never connected keeps it when it
// disconnects a connection made on another thread.
TEST_F(WmiExports, DisconnectOnAnotherThreadLeavesThatThreadsComAlone) {
  ASSERT_TRUE(connect(env, nullptr));
  std::async(std::launch::async, [this] {
    void* threadEnv = nullptr;
    ASSERT_EQ(host.vm()->AttachCurrentThread(&threadEnv, nullptr), JNI_OK);
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    disconnect(static_cast<JNIEnv*>(threadEnv), nullptr);
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_FALSE) << "this thread's COM was uninitialised";
    CoUninitialize();
    CoUninitialize();
    host.vm()->DetachCurrentThread();
  }).get();
  // The connection is gone; its own initialisation on this thread stays until this thread ends.
  EXPECT_EQ(run("SELECT Caption FROM Win32_OperatingSystem"), std::vector<std::string>{"null"});
}
