// Ending other processes: children of this test (tests/kxutils/ending_child_win32.cpp) that run,
// that can never finish their own shutdown, that have ended already, or that are of the other width.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include "java_caller.h"
#include "open_handles.h"
#include "system/process_ending_win32.h"
#include "temp_folder.h"

namespace {

using IntToBoolean = jboolean(JNICALL*)(JNIEnv*, jclass, jint);

constexpr const char* kInOrder = "shut down in order\n";

// A child waiting for its end, with the file that tells how it ended.
class Child {
public:
  Child(const std::string& exe, const std::string& mode, const std::filesystem::path& record) {
    SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
    const HANDLE ready = CreateEventA(&inheritable, TRUE, FALSE, nullptr);
    std::string commandLine = "\"" + windowsPathOf(exe) + "\" " + mode + " " +
                              std::to_string(reinterpret_cast<uintptr_t>(ready)) + " \"" + record.string() + "\"";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION created = {};
    if (CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &created)) {
      CloseHandle(created.hThread);
      process_ = created.hProcess;
      id_ = created.dwProcessId;
      const HANDLE waits[2] = {ready, process_};
      ready_ = WaitForMultipleObjects(2, waits, FALSE, 30000) == WAIT_OBJECT_0;
    }
    CloseHandle(ready);
  }
  ~Child() {
    if (!process_) return;
    TerminateProcess(process_, 1);
    WaitForSingleObject(process_, 10000);
    CloseHandle(process_);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  bool ready() const { return ready_; }
  DWORD id() const { return id_; }
  void cutOff() const { TerminateProcess(process_, 1); }
  bool ended() const { return WaitForSingleObject(process_, 0) == WAIT_OBJECT_0; }
  DWORD exitCode() const {
    DWORD code = 0;
    GetExitCodeProcess(process_, &code);
    return code;
  }

private:
  HANDLE process_ = nullptr;
  DWORD id_ = 0;
  bool ready_ = false;
};

// Runs call on a thread of its own and gives its answer, or fails the test when it has not answered
// within a minute (a call that waits for ever would otherwise hang the whole run).
template <typename Call> bool answerWithin(Call call) {
  auto answer = std::async(std::launch::async, call);
  if (answer.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
    ADD_FAILURE() << "no answer within a minute";
    TerminateProcess(GetCurrentProcess(), 1);
  }
  return answer.get();
}

// The handles of this process that refer to the process with that id.
std::vector<HANDLE> handlesTo(DWORD processId) {
  std::vector<HANDLE> found;
  for (const HANDLE handle : openHandles())
    if (GetProcessId(handle) == processId) found.push_back(handle);
  return found;
}

class ProcessEnding : public JavaCallerTest {
protected:
  bool terminate(DWORD processId) { return terminateFrom(env, processId); }
  bool terminateFrom(JNIEnv* callerEnv, DWORD processId) {
    return method<IntToBoolean>("terminateProcess", 12)(callerEnv, nullptr, static_cast<jint>(processId));
  }
  // The call on a Java thread of its own, which the test gives up on after a minute.
  bool terminateWithin(DWORD processId) {
    return answerWithin([this, processId] {
      void* threadEnv = nullptr;
      if (host.vm()->AttachCurrentThread(&threadEnv, nullptr) != JNI_OK) return false;
      const bool ended = terminateFrom(static_cast<JNIEnv*>(threadEnv), processId);
      host.vm()->DetachCurrentThread();
      return ended;
    });
  }
  std::filesystem::path record() const { return folder.path() / "record.txt"; }
  TempFolder folder;
};

} // namespace

// The child exits through its own shutdown (its buffered line reaches the file) with code 99.
TEST_F(ProcessEnding, ARunningChildOfOurWidthEndsInOrderWithCode99) {
  Child child(KX_ENDING_CHILD_EXE, "wait", record());
  ASSERT_TRUE(child.ready());
  EXPECT_TRUE(terminate(child.id()));
  EXPECT_TRUE(child.ended());
  EXPECT_EQ(child.exitCode(), kEndedProcessExitCode);
  EXPECT_EQ(readWholeFile(record()), kInOrder);
}

TEST_F(ProcessEnding, AnEndedOrMissingProcessGivesFalseWithProcessAborted) {
  Child child(KX_ENDING_CHILD_EXE, "wait", record());
  ASSERT_TRUE(child.ready());
  ASSERT_TRUE(terminate(child.id()));
  for (const DWORD processId : {child.id(), DWORD{0}, DWORD{0x7ffffff0}}) {
    SCOPED_TRACE(processId);
    EXPECT_FALSE(terminate(processId));
    SetLastError(0);
    EXPECT_FALSE(endProcess(processId, kOrderlyExitLimitMs));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROCESS_ABORTED));
  }
}

// A child whose shutdown can never finish (it holds the loader lock that ExitProcess needs) is
// terminated once the limit has passed, instead of keeping the caller waiting for ever.
TEST_F(ProcessEnding, AChildStuckInItsShutdownIsTerminatedAfterTheLimit) {
  Child child(KX_ENDING_CHILD_EXE, "hold-loader-lock", record());
  ASSERT_TRUE(child.ready());
  const DWORD id = child.id();
  EXPECT_TRUE(answerWithin([id] { return endProcess(id, 300); }));
  EXPECT_TRUE(child.ended());
  EXPECT_EQ(child.exitCode(), kEndedProcessExitCode);
  EXPECT_EQ(readWholeFile(record()), "") << "cut off, not shut down";
}

// The exit routine's address is only valid in a process of our width: a child of the other width is
// terminated, never sent a thread that would start at a wrong address.
TEST_F(ProcessEnding, AChildOfTheOtherWidthIsTerminatedWithCode99) {
  if (!std::filesystem::exists(windowsPathOf(KX_OTHER_WIDTH_ENDING_CHILD_EXE)))
    GTEST_SKIP() << "the other width's build is missing: " << KX_OTHER_WIDTH_ENDING_CHILD_EXE;
  Child child(KX_OTHER_WIDTH_ENDING_CHILD_EXE, "wait", record());
  ASSERT_TRUE(child.ready());
  const DWORD id = child.id();
  EXPECT_TRUE(terminateWithin(id));
  EXPECT_TRUE(child.ended());
  EXPECT_EQ(child.exitCode(), kEndedProcessExitCode);
}

// While it waits for the target, the caller holds a handle to it; a process the caller's process
// starts meanwhile with inherited handles must not get one too.
TEST_F(ProcessEnding, TheHandleHeldOnTheTargetIsNotInheritable) {
  Child child(KX_ENDING_CHILD_EXE, "hold-loader-lock", record());
  ASSERT_TRUE(child.ready());
  const DWORD id = child.id();
  const size_t ownHandles = handlesTo(id).size(); // the child's own, made by CreateProcess
  auto ended = std::async(std::launch::async, [id] { return endProcess(id, 120000); });
  std::vector<HANDLE> held;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while ((held = handlesTo(id)).size() <= ownHandles && std::chrono::steady_clock::now() < deadline) {}
  EXPECT_GT(held.size(), ownHandles) << "endProcess opened the target";
  for (const HANDLE handle : held) {
    DWORD flags = 0;
    ASSERT_TRUE(GetHandleInformation(handle, &flags));
    EXPECT_EQ(flags & HANDLE_FLAG_INHERIT, 0u) << handle;
  }
  child.cutOff(); // its orderly exit can never finish
  ASSERT_EQ(ended.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  EXPECT_TRUE(ended.get());
}
