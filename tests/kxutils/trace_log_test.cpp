// The trace log on states of the test's own, so that each case starts from an untested marker.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "captured_console.h"
#include "frame/trace_log.h"
#include "log_folders.h"

namespace fs = std::filesystem;

namespace {

// An empty marker file is enough: the presence of debug-kx.txt in the run folder is what turns
// tracing on.
void createMarker(const LogFolders& folders) { writeWholeFile(folders.run() / "debug-kx.txt", ""); }

} // namespace

TEST(TraceLog, WritesTaggedLinesAndAnEmptyLineAfterAMessageEndingInALineBreak) {
  LogFolders folders;
  createMarker(folders);
  TraceState state;
  traceLogTo(state, "regGet", "Start");
  // A message that ends in a line break still gets the entry's own break, which makes the empty
  // line in the expected text.
  traceLogTo(state, "regSet", "Key not found: %s\n", "Software\\Missing");
  traceLogTo(state, "NativeScreenUtil", "%s failed with error %d: %s", "OpenProcess", 5, "Access denied.");

  EXPECT_EQ(folders.onlyLogText(), "(regGet) Start\n"
                                   "(regSet) Key not found: Software\\Missing\n"
                                   "\n"
                                   "(NativeScreenUtil) OpenProcess failed with error 5: Access denied.\n");
  const std::string name = folders.logFiles().at(0).filename().string();
  // The file name holds the date, the time to the second and the milliseconds.
  EXPECT_TRUE(std::regex_match(name, std::regex(R"(OmmelUtils-\d{4}-\d\d-\d\d-\d\d-\d\d-\d\d-\d{3}\.log)"))) << name;
}

TEST(TraceLog, MarkerIsLookedForOnlyAtTheFirstCall) {
  {
    LogFolders folders;
    TraceState state;
    traceLogTo(state, "regGet", "Start");
    // Created only after the first call, the marker is never seen, so no file appears even for the
    // later call.
    createMarker(folders);
    traceLogTo(state, "regGet", "End");
    EXPECT_TRUE(folders.logFiles().empty());
    EXPECT_FALSE(fs::exists(folders.logs()) && !fs::is_empty(folders.logs()));
  }
  {
    LogFolders folders;
    createMarker(folders);
    TraceState state;
    traceLogTo(state, "regGet", "Start");
    // Removing the marker after the first call does not stop tracing: the decision made at that
    // call holds.
    fs::remove(folders.run() / "debug-kx.txt");
    traceLogTo(state, "regGet", "End");
    EXPECT_EQ(folders.onlyLogText(), "(regGet) Start\n(regGet) End\n");
  }
}

TEST(TraceLog, WithoutTheLogsFolderEveryCallSaysSoAndALaterCallOpensTheFile) {
  LogFolders folders(LogFolders::Logs::Absent);
  createMarker(folders);
  TraceState state;
  // Console output goes to a temporary file so that the failure messages can be read back.
  state.console = std::tmpfile();
  ASSERT_NE(state.console, nullptr);
  traceLogTo(state, "regGet", "Start");
  traceLogTo(state, "regGet", "End");
  // Each call reports the failure again rather than giving up after the first.
  EXPECT_EQ(readStream(state.console), "Unable to open file!\nUnable to open file!\n");
  EXPECT_FALSE(fs::exists(folders.logs()));

  // Once the logs folder exists, the next call opens the file; the lines from the failed calls are
  // not in it.
  fs::create_directories(folders.logs());
  traceLogTo(state, "regGet", "Again");
  EXPECT_EQ(folders.onlyLogText(), "(regGet) Again\n");
  std::fclose(state.console);
}

TEST(TraceLog, ThreadsTracingAtOnceShareOneFileWithWholeLines) {
  LogFolders folders;
  createMarker(folders);
  TraceState state;
  constexpr int kThreads = 4;
  constexpr int kEntries = 200;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&state, t] {
      for (int i = 0; i < kEntries; ++i) traceLogTo(state, "thread", "%d entry %d\n", t, i);
    });
  for (auto& thread : threads) thread.join();

  const std::string text = folders.onlyLogText();
  // Every entry ends in its own break plus the entry's break, so each match is a whole entry; a
  // torn or interleaved line would not match.
  const std::regex entry(R"(\(thread\) (\d) entry (\d+)\n\n)");
  std::vector<int> next(kThreads, 0);
  size_t entries = 0;
  for (std::sregex_iterator it(text.begin(), text.end(), entry), end; it != end; ++it, ++entries) {
    const int thread = std::stoi((*it)[1]);
    // Each thread's entries must appear in the order that thread wrote them.
    EXPECT_EQ(std::stoi((*it)[2]), next[thread]++);
  }
  EXPECT_EQ(entries, size_t{kThreads * kEntries});
  // Entries 0 to 9 share one length, 10 to 99 are one character longer and 100 to 199 two longer;
  // with 4 threads that is 40, 360 and 400 lines, 800 in all.
  EXPECT_EQ(text.size(), std::string("(thread) 0 entry 0\n\n").size() * kThreads * 10 +
                             std::string("(thread) 0 entry 10\n\n").size() * kThreads * 90 +
                             std::string("(thread) 0 entry 100\n\n").size() * kThreads * 100);
}

TEST(TraceLog, FileNameCarriesThreeDigitMilliseconds) {
  const std::regex form(R"(OmmelUtils-\d{4}-\d\d-\d\d-\d\d-\d\d-\d\d-(\d{3})\.log)");
  for (const auto& [milliseconds, digits] :
       std::vector<std::pair<int, std::string>>{{0, "000"}, {7, "007"}, {42, "042"}, {999, "999"}}) {
    std::smatch match;
    // A fixed count of seconds is used; only the millisecond part is checked, so 7 must become
    // 007.
    const std::string name = traceFileNameFor(1700000000, milliseconds);
    ASSERT_TRUE(std::regex_match(name, match, form)) << name;
    EXPECT_EQ(match[1], digits);
  }
}
