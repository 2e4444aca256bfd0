// The debug log on states of the test's own, so each case meets an undecided log.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "frame/debug_log.h"
#include "log_folders.h"

namespace fs = std::filesystem;

namespace {

// The file whose presence in the run folder or in ..\logs turns on the log file.
constexpr const char* kMarker = "debug-nu.txt";

// A state whose console is a temporary file, so the test reads what went to standard output.
struct CapturedState {
  // A tmpfile stream is removed when closed, and console() reads back whatever the log wrote to
  // it.
  CapturedState() { state.console = std::tmpfile(); }
  ~CapturedState() { std::fclose(state.console); }
  std::string console() { return readStream(state.console); }
  // Each test builds a fresh state, so its first message is where the marker gets looked for.
  DebugLogState state;
};

} // namespace

TEST(DebugLog, MarkerAndLogsFolderDecideWhereTheFileLies) {
  enum Where { InLogs, InRun, Nowhere };
  struct Case {
    const char* name;
    bool markerInRun;
    bool markerInLogs;
    LogFolders::Logs logs;
    Where file;
  };
  // Whenever ..\logs is a folder the file goes there, wherever the marker lies. The run folder is
  // used only when ..\logs is missing or is a file. With no marker there is standard output alone.
  const Case cases[] = {
      {"marker here, logs folder beside", true, false, LogFolders::Logs::Folder, InLogs},
      {"marker only in ..\\logs", false, true, LogFolders::Logs::Folder, InLogs},
      {"marker here and in ..\\logs", true, true, LogFolders::Logs::Folder, InLogs},
      {"marker here, no logs folder", true, false, LogFolders::Logs::Absent, InRun},
      {"marker here, ..\\logs is a file", true, false, LogFolders::Logs::File, InRun},
      {"no marker", false, false, LogFolders::Logs::Folder, Nowhere},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogFolders folders(c.logs);
    if (c.markerInRun) writeWholeFile(folders.run() / kMarker, "");
    if (c.markerInLogs) writeWholeFile(folders.logs() / kMarker, "");
    CapturedState log;
    debugLogTo(log.state, "[Capture] first %d\n", 1);
    debugLogTo(log.state, "[Blanker] second %s\n", "message");

    const std::string lines = "[Capture] first 1\n[Blanker] second message\n";
    EXPECT_EQ(log.console(), lines);
    // "<0 log files>" is what the helper yields for a folder without a log file, so each case also
    // checks that the other folder stays empty.
    EXPECT_EQ(folders.onlyLogTextIn(folders.logs()), c.file == InLogs ? lines : "<0 log files>");
    EXPECT_EQ(folders.onlyLogTextIn(folders.run()), c.file == InRun ? lines : "<0 log files>");
  }
}

TEST(DebugLog, MarkerIsLookedForOnlyWithTheFirstMessage) {
  {
    LogFolders folders;
    CapturedState log;
    // The marker appears only after the first message, and the decision made then is kept, so the
    // second message creates no file either.
    debugLogTo(log.state, "before\n");
    writeWholeFile(folders.run() / kMarker, "");
    debugLogTo(log.state, "after\n");
    EXPECT_EQ(log.console(), "before\nafter\n");
    EXPECT_TRUE(folders.logFiles().empty());
    EXPECT_TRUE(folders.logFilesIn(folders.run()).empty());
  }
  {
    LogFolders folders;
    writeWholeFile(folders.run() / kMarker, "");
    CapturedState log;
    debugLogTo(log.state, "before\n");
    // Removing the marker afterwards does not stop the file: the decision made at the first
    // message covers both lines.
    fs::remove(folders.run() / kMarker);
    debugLogTo(log.state, "after\n");
    EXPECT_EQ(folders.onlyLogText(), "before\nafter\n");
  }
}

// However many threads log their first message at the same moment, the marker is looked for and
// the file opened once; every line arrives whole.
TEST(DebugLog, ThreadsLoggingFirstAtOnceOpenOneFile) {
  LogFolders folders;
  writeWholeFile(folders.run() / kMarker, "");
  CapturedState log;
  constexpr int kThreads = 8;
  constexpr int kLines = 50;
  std::atomic<int> waiting{kThreads};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      // Each thread counts itself in and spins until all eight have done so, so their first
      // messages start together.
      waiting.fetch_sub(1);
      while (waiting.load() > 0) std::this_thread::yield();
      for (int i = 0; i < kLines; ++i) debugLogTo(log.state, "[Capture] thread %d line %02d\n", t, i);
    });
  for (auto& thread : threads) thread.join();

  const auto files = folders.logFiles();
  ASSERT_EQ(files.size(), 1u);
  const std::string text = folders.onlyLogText();
  const std::regex line(R"(\[Capture\] thread (\d) line (\d\d)\n)");
  std::vector<int> next(kThreads, 0);
  size_t lines = 0;
  for (std::sregex_iterator it(text.begin(), text.end(), line), end; it != end; ++it, ++lines) {
    // With kThreads 8, thread numbers fit the single digit the regex takes. Each thread's line
    // numbers must arrive in order.
    const int thread = std::stoi((*it)[1]);
    EXPECT_EQ(std::stoi((*it)[2]), next[thread]++);
  }
  EXPECT_EQ(lines, size_t{kThreads * kLines});
  // Each line is 27 bytes, so 8 * 50 lines make 10800. Matching both the line count and the total
  // size leaves no room for torn or stray bytes.
  EXPECT_EQ(text.size(), std::string("[Capture] thread 0 line 00\n").size() * kThreads * kLines);
}

TEST(DebugLog, FileNameCarriesLocalTimeAndThreeDigitMilliseconds) {
  const std::regex form(R"(NativeUtils-\d{4}-\d\d-\d\d-\d\d-\d\d-\d\d-(\d{3})\.log)");
  for (const auto& [milliseconds, digits] :
       std::vector<std::pair<int, std::string>>{{0, "000"}, {7, "007"}, {42, "042"}, {999, "999"}}) {
    std::smatch match;
    // The seconds value is fixed, but the date digits depend on the local time zone, so only their
    // form is checked. The milliseconds must be zero-padded, 7 becoming "007".
    const std::string name = debugLogFileNameFor(1700000000, milliseconds);
    ASSERT_TRUE(std::regex_match(name, match, form)) << name;
    EXPECT_EQ(match[1], digits);
  }
}
