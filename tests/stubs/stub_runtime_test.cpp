// The runtime stand-ins under Wine: the stub jvm.dll loaded and driven as a launcher drives a JVM, and
// the stub programs started with awkward command lines.
#include <windows.h>

#include "stub_runtime.h"
#include "temp_folder.h"
#include "wine_process.h"

#include <gtest/gtest.h>
#include <jni.h>

#include <cstring>

namespace fs = std::filesystem;

namespace {

using CreateJavaVM = jint(JNICALL*)(JavaVM**, void**, void*);

// The stub DLL runs in this process, so this is the value it writes on its cwd= line.
std::string currentFolder() {
  char cwd[4096] = "";
  GetCurrentDirectoryA(sizeof(cwd), cwd);
  return cwd;
}

// Loads the runtime's jvm.dll and creates a virtual machine with the given options, as a launcher does.
struct StartedJvm {
  // startJvm never frees the module; a caller that wants it unloaded calls FreeLibrary.
  HMODULE module = nullptr;
  // Stays JNI_ERR when the DLL or its export is missing, so a load failure reads as a failed
  // creation.
  jint created = JNI_ERR;
  JavaVM* vm = nullptr;
  JNIEnv* env = nullptr;
};

// options is taken by value because each JavaVMOption points into these strings, which must
// outlive the create call. Only the last option gets extraOfLast; with no options it is ignored.
StartedJvm startJvm(const fs::path& jre, std::vector<std::string> options, void* extraOfLast = nullptr) {
  StartedJvm jvm;
  jvm.module = LoadLibraryA((stubJvmFolder(jre) / "jvm.dll").string().c_str());
  if (!jvm.module) return jvm;
  auto create = reinterpret_cast<CreateJavaVM>(reinterpret_cast<void*>(GetProcAddress(jvm.module, "JNI_CreateJavaVM")));
  if (!create) return jvm;
  std::vector<JavaVMOption> jniOptions;
  // &option[0] gives the writable char* that JavaVMOption's optionString field needs.
  for (std::string& option : options) jniOptions.push_back({&option[0], nullptr});
  if (!jniOptions.empty()) jniOptions.back().extraInfo = extraOfLast;
  JavaVMInitArgs args{};
  // JNI_VERSION_1_4 is 0x00010004, the value the stub writes on its create line.
  args.version = JNI_VERSION_1_4;
  args.nOptions = static_cast<jint>(jniOptions.size());
  args.options = jniOptions.data();
  args.ignoreUnrecognized = JNI_TRUE;
  jvm.created = create(&jvm.vm, reinterpret_cast<void**>(&jvm.env), &args);
  return jvm;
}

// Calls the static main of className with the texts; false when the class or method is missing.
bool callMain(JNIEnv* env, const char* className, const std::vector<std::string>& texts) {
  // The stub records each lookup here in order: first the class, then java/lang/String inside the
  // NewObjectArray call.
  jclass cls = env->FindClass(className);
  if (!cls) return false;
  jmethodID main = env->GetStaticMethodID(cls, "main", "([Ljava/lang/String;)V");
  if (!main) return false;
  jobjectArray array =
      env->NewObjectArray(static_cast<jsize>(texts.size()), env->FindClass("java/lang/String"), nullptr);
  for (std::size_t i = 0; i < texts.size(); ++i)
    env->SetObjectArrayElement(array, static_cast<jsize>(i), env->NewStringUTF(texts[i].c_str()));
  // An exception thrown by main stays pending and callMain still returns true, so callers check
  // for it separately.
  env->CallStaticVoidMethod(cls, main, array);
  return true;
}

// SetUp fixes both variables the stub records, giving "env _JAVA_OPTIONS=-Xmx9m" and "env
// JAVA_TOOL_OPTIONS unset". Passing nullptr deletes a variable.
class StubJvmTest : public ::testing::Test {
protected:
  void SetUp() override {
    SetEnvironmentVariableA("_JAVA_OPTIONS", "-Xmx9m");
    SetEnvironmentVariableA("JAVA_TOOL_OPTIONS", nullptr);
  }
  void TearDown() override { SetEnvironmentVariableA("_JAVA_OPTIONS", nullptr); }

  TempFolder temp;
  // Initialized from temp, which is declared first and so is constructed first.
  fs::path jre = temp.path() / "jre";
};

TEST_F(StubJvmTest, RecordsCreationLookupsMainAndDestruction) {
  StubRuntimeOptions options;
  options.knownClasses = {"com/example/Main", "com/example/Other"};
  layOutStubRuntime(jre, options);
  int marker = 0;
  // marker's address serves only as a non-null extraInfo, and it goes on the last option only. The
  // class path, with its ';' and space, passes through as one option.
  StartedJvm jvm = startJvm(jre, {"-Djava.class.path=a.jar;b c.jar", "-Xss1m"}, &marker);
  ASSERT_EQ(jvm.created, JNI_OK);
  JNIEnv* env = jvm.env;
  // Three texts, the last one empty, give argc=3 and the line "arg[2]=".
  ASSERT_TRUE(callMain(env, "com/example/Main", {"first", "with space", ""}));
  EXPECT_FALSE(env->ExceptionCheck());
  // The lookup is recorded as missing and leaves a pending exception, which must be cleared before
  // DestroyJavaVM.
  EXPECT_EQ(env->FindClass("com.example.Main"), nullptr); // dotted names are not class names
  EXPECT_TRUE(env->ExceptionCheck());
  env->ExceptionClear();
  EXPECT_EQ(jvm.vm->DestroyJavaVM(), JNI_OK);

  // com/example/Other is defined but never looked up, so no line mentions it.
  const std::vector<std::string> expected = {
      "create version=0x00010004 nOptions=2 ignoreUnrecognized=1",
      "option[0]=-Djava.class.path=a.jar;b c.jar",
      "option[1]=-Xss1m extra=<non-null>",
      "env _JAVA_OPTIONS=-Xmx9m",
      "env JAVA_TOOL_OPTIONS unset",
      "cwd=" + currentFolder(),
      "findclass com/example/Main found",
      "findclass java/lang/String found",
      "main com/example/Main argc=3",
      "arg[0]=first",
      "arg[1]=with space",
      "arg[2]=",
      "findclass com.example.Main missing",
      "destroy",
  };
  EXPECT_EQ(stubJvmRecord(jre), expected);
}

// Each case lays out its own runtime in a fresh folder and loads the jvm.dll from there.
TEST_F(StubJvmTest, ConfiguredFailuresAndAClientOnlyRuntime) {
  struct Case {
    const char* name;
    StubRuntimeOptions options;
    jint created;
    bool mainCalled;
    const char* pending;           // exception class after the main call, "" for none
    std::vector<std::string> tail; // record lines after the creation lines
  };
  // In the class-lookup case callMain returns false before the String lookup. In the main-throws
  // case the stub's own RuntimeException lookup is hidden by ownLookup, so the record ends at
  // arg[0]=x.
  const Case cases[] = {
      {"create fails", {false, false, {"a/Main"}, "create", false}, JNI_ERR, false, "", {}},
      {"class lookup fails",
       {false, false, {"a/Main"}, "findclass", false},
       JNI_OK,
       false,
       "java/lang/NoClassDefFoundError",
       {"findclass a/Main missing"}},
      {"main throws",
       {false, false, {"a/Main"}, "", true},
       JNI_OK,
       true,
       "java/lang/RuntimeException",
       {"findclass a/Main found", "findclass java/lang/String found", "main a/Main argc=1", "arg[0]=x"}},
      {"client only",
       {true, false, {"a/Main"}, "", false},
       JNI_OK,
       true,
       "",
       {"findclass a/Main found", "findclass java/lang/String found", "main a/Main argc=1", "arg[0]=x"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const fs::path runtime = folder.path() / "jre";
    layOutStubRuntime(runtime, c.options);
    // clientOnly decides whether jvm.dll sits in a client or a server folder.
    EXPECT_EQ(stubJvmFolder(runtime).filename(), c.options.clientOnly ? "client" : "server");
    // With no options the creation lines are exactly four, which is why the tail starts at index
    // 4.
    StartedJvm jvm = startJvm(runtime, {});
    ASSERT_EQ(jvm.created, c.created);
    jthrowable thrown = nullptr;
    if (jvm.created == JNI_OK) {
      EXPECT_EQ(callMain(jvm.env, "a/Main", {"x"}), c.mainCalled);
      // Read before ExceptionClear, which drops the pending exception; the returned reference
      // keeps it for the IsInstanceOf check.
      thrown = jvm.env->ExceptionOccurred();
      jvm.env->ExceptionClear();
    }
    std::vector<std::string> record = stubJvmRecord(runtime);
    ASSERT_GE(record.size(), 4u);
    EXPECT_EQ(record[0], "create version=0x00010004 nOptions=0 ignoreUnrecognized=1");
    EXPECT_EQ(std::vector<std::string>(record.begin() + 4, record.end()), c.tail);
    // An empty pending name means no exception is expected.
    EXPECT_EQ(thrown != nullptr, *c.pending != 0);
    if (thrown && *c.pending) {
      EXPECT_TRUE(jvm.env->IsInstanceOf(thrown, jvm.env->FindClass(c.pending)));
    }
    FreeLibrary(jvm.module);
  }
}

// ---- stub programs ------------------------------------------------------------------------------

TEST(StubProgramTest, RecordsItsCommandLineUnderItsOwnNameAndExitsWithTheChosenCode) {
  TempFolder temp;
  const fs::path jre = temp.path() / "jre";
  layOutStubRuntime(jre);
  // The stub names its files after its own base name, so this copy writes "My App-record.txt" and
  // javaw.exe's own record stays empty.
  const fs::path copy = jre / "bin" / "My App.exe"; // the launcher runs javaw.exe under another name
  fs::copy_file(jre / "bin" / "javaw.exe", copy);
  setStubProgramExitCode(copy, 72);
  const std::string commandLine =
      "\"" + copy.string() + "\" plain \"with space\" \"say \\\"hi\\\"\" \"trail\\\\\" \"\" back\\slash";
  const ProcessResult result = runProgram("", commandLine, temp.launcherPath());
  ASSERT_TRUE(result.started);
  EXPECT_EQ(result.exitCode, 72u);
  const std::vector<std::string> expected = {
      "command_line=" + commandLine,
      "cwd=" + temp.launcherPath(),
      "argc=7",
      "arg[0]=" + copy.string(),
      "arg[1]=plain",
      "arg[2]=with space",
      "arg[3]=say \"hi\"",
      "arg[4]=trail\\",
      "arg[5]=",
      "arg[6]=back\\slash",
  };
  EXPECT_EQ(stubProgramRecord(copy), expected);
  EXPECT_TRUE(stubProgramRecord(jre / "bin" / "javaw.exe").empty());

  // Without an exit-code file the program exits with 0; every run appends to the record.
  const ProcessResult second = runProgram("", "\"" + (jre / "bin" / "java.exe").string() + "\"", temp.launcherPath());
  EXPECT_EQ(second.exitCode, 0u);
  EXPECT_EQ(stubProgramRecord(jre / "bin" / "java.exe").size(), 4u);
}

// Keeps subsystem 0 and an empty version when the file cannot be read or has no version resource.
struct ImageFacts {
  unsigned subsystem = 0;
  std::string productVersion;
};

// The offset of the PE signature is at 0x3C, and Subsystem sits 68 bytes into the optional header
// in both PE32 and PE32+. Only the low byte is read, which holds the GUI and console values.
ImageFacts imageFacts(const fs::path& exe) {
  ImageFacts facts;
  const std::string bytes = readWholeFile(exe);
  if (bytes.size() > 0x40) {
    std::uint32_t peOffset = 0;
    std::memcpy(&peOffset, bytes.data() + 0x3C, 4);
    const std::size_t at = peOffset + 4 + 20 + 68; // PE signature, file header, then the subsystem field
    if (at + 2 <= bytes.size()) facts.subsystem = static_cast<unsigned char>(bytes[at]);
  }
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeA(exe.string().c_str(), &ignored);
  // size is 0 without a version resource; the vector is then empty and the && chain stops before
  // using it.
  std::vector<char> block(size);
  VS_FIXEDFILEINFO* info = nullptr;
  UINT length = 0;
  if (size && GetFileVersionInfoA(exe.string().c_str(), 0, size, block.data()) &&
      VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&info), &length) && info) {
    facts.productVersion =
        std::to_string(HIWORD(info->dwProductVersionMS)) + "." + std::to_string(LOWORD(info->dwProductVersionMS)) +
        "." + std::to_string(HIWORD(info->dwProductVersionLS)) + "." + std::to_string(LOWORD(info->dwProductVersionLS));
  }
  return facts;
}

TEST(StubProgramTest, SubsystemsAndVersionsFollowTheBuild) {
  TempFolder temp;
  StubRuntimeOptions options;
  options.withWindowsLauncher = true;
  layOutStubRuntime(temp.path(), options);
  struct Case {
    fs::path exe;
    unsigned subsystem;
    const char* version;
  };
  // windowslauncher.exe is present only because withWindowsLauncher is set. The last case is a
  // separately built executable with its own version.
  const Case cases[] = {
      {temp.path() / "bin" / "javaw.exe", IMAGE_SUBSYSTEM_WINDOWS_GUI, KX_STUB_JAVA_VERSION},
      {temp.path() / "bin" / "java.exe", IMAGE_SUBSYSTEM_WINDOWS_CUI, KX_STUB_JAVA_VERSION},
      {temp.path() / "bin" / "windowslauncher.exe", IMAGE_SUBSYSTEM_WINDOWS_GUI, KX_STUB_JAVA_VERSION},
      {KX_OTHER_VERSION_JAVA_EXE, IMAGE_SUBSYSTEM_WINDOWS_CUI, KX_OTHER_JAVA_VERSION},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.exe.string());
    const ImageFacts facts = imageFacts(c.exe);
    EXPECT_EQ(facts.subsystem, c.subsystem);
    EXPECT_EQ(facts.productVersion, c.version);
  }
}

} // namespace
