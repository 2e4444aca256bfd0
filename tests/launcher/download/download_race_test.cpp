// The download race with scripted strategies behind the transport seam: who wins, what reaches the
// output, what becomes the working proxy, how the race ends when strategies fail or hang, and how
// often a proxy's request for credentials reaches the user. Also built with ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "download/download_race.h"
#include "download/proxy_settings.h"
#include "stream/ring_buffer.h"

namespace {

// What one strategy's request meets.
struct Script {
  // When false, open returns null as a failed connection would, which is also what a strategy with
  // no script meets.
  bool opens = true;
  // After the test releases it, a hanging open still returns null, so that strategy never gets an
  // exchange and never delivers.
  bool hangs = false;       // open blocks until the test releases it
  // Delivered is set by any strategy's read reaching the end of its body, so such an open goes on
  // only once another strategy has read everything it had, or once run() releases after the race.
  bool waitsForWin = false; // open blocks until another strategy has delivered its body
  // Status is what the exchange reports until a retry with credentials is accepted; from then on
  // statusAfterCredentials is reported, so a script with status 407 and an accepted prompt answers
  // 200.
  int status = 200;
  int statusAfterCredentials = 200;
  // Kept as text so a test can give an unreadable length such as "1000x"; nullopt stands for a
  // response without a length.
  std::optional<std::string> contentLength;
  std::string body;
  bool readFailsAtEnd = false; // after the body, a read error instead of the end
  // What the exchange reports as the proxy it went through; nullopt means it reports none.
  std::optional<ProxySettings> proxyInUse;
};

// Shared by the test thread and every strategy thread; each transport callback that touches it
// takes lock, and changed wakes opens waiting for released or delivered.
struct FakeState {
  std::mutex lock;
  std::condition_variable changed;
  bool released = false;
  bool delivered = false;
  std::map<std::string, Script> scripts; // by strategy name; a missing one fails to open
  // Counts every open call by strategy name, including those that fail, so a test can tell which
  // strategies attempted at all.
  std::map<std::string, int> opens;
  // The proxy each strategy's plan carried when it opened, recorded whether or not the open then
  // succeeds.
  std::map<std::string, std::optional<ProxySettings>> plannedProxies;
  // Number of retryWithCredentials calls; promptAnswer is both what such a call returns and
  // whether the exchange counts as having credentials.
  int prompts = 0;
  bool promptAnswer = true;
  // Returned by detectProxy and detectWpad; a strategy whose settings have no usable proxy list
  // does not attempt.
  ProxySettings stateProxy;
  ProxySettings wpadProxy;
};

// One per successful open, holding its own copy of the script so later changes to state.scripts do
// not reach an exchange already open; offset is how much of the body has been read.
struct FakeExchange {
  Script script;
  size_t offset = 0;
  bool credentialsGiven = false;
};

// The fake exchange travels through the transport as an opaque HttpExchange pointer and is cast
// back in each callback; nothing else reads it.
HttpExchange* asExchange(FakeExchange* e) { return reinterpret_cast<HttpExchange*>(e); }
FakeExchange* asFake(HttpExchange* e) { return reinterpret_cast<FakeExchange*>(e); }

// Every callback holds state by reference, so state must outlive the transport and every strategy
// still running; run() finishes the race before returning for this reason.
HttpTransport fakeTransport(FakeState& state) {
  HttpTransport t;
  t.open = [&state](const HttpStrategyPlan& plan, const std::string&) -> HttpExchange* {
    // A unique_lock rather than a lock_guard, because the waits below must release the lock while
    // they block.
    std::unique_lock<std::mutex> hold(state.lock);
    state.opens[plan.name] += 1;
    state.plannedProxies[plan.name] = plan.proxy;
    const auto found = state.scripts.find(plan.name);
    if (found == state.scripts.end() || !found->second.opens) return nullptr;
    // Copied while still locked, so the waits below, which unlock, cannot see the map change under
    // them.
    const Script script = found->second;
    if (script.hangs) {
      // The predicate guards against spurious wake-ups; once released, the open fails rather than
      // delivering after the race.
      state.changed.wait(hold, [&] { return state.released; });
      return nullptr;
    }
    // In WinnerThatBreaksOffFailsTheRaceAndClosesTheOutput this holds Windows Proxy back until
    // Direct has read its whole body, so the late copy only arrives once the winner has already
    // written.
    if (script.waitsForWin) state.changed.wait(hold, [&] { return state.delivered || state.released; });
    return asExchange(new FakeExchange{script});
  };
  t.status = [](HttpExchange* e) {
    FakeExchange* f = asFake(e);
    return f->credentialsGiven ? f->script.statusAfterCredentials : f->script.status;
  };
  t.retryWithCredentials = [&state](HttpExchange* e) {
    std::lock_guard<std::mutex> hold(state.lock);
    state.prompts += 1;
    // A cancelled prompt leaves credentialsGiven false, so status keeps reporting the original
    // value, for example 407.
    asFake(e)->credentialsGiven = state.promptAnswer;
    return state.promptAnswer;
  };
  t.contentLength = [](HttpExchange* e) { return asFake(e)->script.contentLength; };
  t.read = [&state](HttpExchange* e, void* bytes, int32_t maximum) -> int32_t {
    FakeExchange* f = asFake(e);
    const size_t left = f->script.body.size() - f->offset;
    // At most 7 bytes per read whatever maximum asks, so a 1000-byte body takes 143 reads with
    // data plus one final read of 0, and the race must cope with many short pieces.
    const size_t n = std::min(left, static_cast<size_t>(std::min<int32_t>(maximum, 7)));
    // Reaching the end marks delivered and wakes every waiting open, for empty bodies and read
    // errors at the end as well.
    if (n == 0) {
      std::lock_guard<std::mutex> hold(state.lock);
      state.delivered = true;
      state.changed.notify_all();
      return f->script.readFailsAtEnd ? -1 : 0;
    }
    std::memcpy(bytes, f->script.body.data() + f->offset, n);
    f->offset += n;
    return static_cast<int32_t>(n);
  };
  t.proxyInUse = [](HttpExchange* e) { return asFake(e)->script.proxyInUse; };
  // Frees the FakeExchange that open allocated.
  t.close = [](HttpExchange* e) { delete asFake(e); };
  t.detectProxy = [&state](const std::string&) {
    std::lock_guard<std::mutex> hold(state.lock);
    return state.stateProxy;
  };
  t.detectWpad = [&state](const std::string&) {
    std::lock_guard<std::mutex> hold(state.lock);
    return state.wpadProxy;
  };
  return t;
}

struct RaceRun {
  int result = 0;
  std::string received;
  bool outputClosed = false;
};

class DownloadRaceTest : public ::testing::Test {
protected:
  // Forgotten before and after each test, so a working proxy left by one test cannot decide the
  // outcome of another.
  void SetUp() override { forgetWorkingProxy(); }
  void TearDown() override { forgetWorkingProxy(); }

  // Runs a race and drains its output on a reader thread, as a pipeline's next stage would.
  RaceRun run(const RaceOptions& options = {}) {
    {
      // Reset on every run, since a test may call run() several times and the previous run ended
      // with released set.
      std::lock_guard<std::mutex> hold(state.lock);
      state.released = false;
      state.delivered = false;
    }
    RingBuffer* output = RingBuffer_create(64);
    std::string received;
    // The loop ends once RingBuffer_read returns 0 or less, that is after the output is closed;
    // the race must close it or join below would wait for ever.
    std::thread reader([&] {
      char piece[16];
      for (int32_t n; (n = RingBuffer_read(output, piece, sizeof(piece))) > 0;) received.append(piece, n);
    });
    const HttpTransport transport = fakeTransport(state);
    DownloadRace* race = nullptr;
    RaceRun r;
    // The race handle comes back through race so strategies still running, such as hanging ones,
    // can be released and waited for after the result is known.
    r.result = runDownloadRace("http://updates.example/file", output, transport, options, &race);
    // Recorded straight after the race returns, so it shows the race closed the output itself.
    r.outputClosed = RingBuffer_isClosed(output);
    reader.join(); // the race closed the output, so the reader has ended
    r.received = received;
    // Release must come before finishing: hanging opens wait for released, so finishing first
    // would wait on them for ever.
    release();
    DownloadRace_finish(race);
    // Destroyed only after the race is finished, since strategies still running could still hold
    // the output until then.
    RingBuffer_destroy(output);
    return r;
  }

  void release() {
    std::lock_guard<std::mutex> hold(state.lock);
    state.released = true;
    state.changed.notify_all();
  }

  FakeState state;
};

// The length defaults to the body size in decimal, for example "1000" for a 1000-byte body; a
// given length overrides it so tests can script mismatched or unreadable lengths.
Script delivering(const std::string& body, std::optional<std::string> length = std::nullopt) {
  Script s;
  s.body = body;
  s.contentLength = length ? length : std::optional<std::string>(std::to_string(body.size()));
  return s;
}

TEST_F(DownloadRaceTest, WholeBodyOfTheOnlyWorkingStrategyArrives) {
  struct Case {
    const char* what;
    Script script;
  };
  const std::string body(1000, 'x');
  Script unknownLength = delivering(body);
  unknownLength.contentLength.reset();
  Script oddLength = delivering(body, std::string("1000x"));
  for (const Case& c : {Case{"with its length", delivering(body)}, Case{"without a length", unknownLength},
                        Case{"with an unreadable length", oddLength}}) {
    SCOPED_TRACE(c.what);
    // Only Direct has a script, so every other strategy fails to open.
    state.scripts = {{"Direct", c.script}};
    const RaceRun r = run();
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.received, body);
    EXPECT_TRUE(r.outputClosed);
  }
}

TEST_F(DownloadRaceTest, OnlySuccessfulResponsesCompete) {
  // A status of -1 is treated like 404, 500 and the redirect 302: none is a successful response.
  for (int status : {404, 500, 302, -1}) {
    SCOPED_TRACE(status);
    Script error = delivering("<html>error page</html>");
    error.status = status;
    state.scripts = {{"Direct", error}, {"Windows Proxy", error}, {"Proxy Non Auto", error}};
    RaceRun r = run();
    EXPECT_EQ(r.result, -1);
    EXPECT_EQ(r.received, "");
    EXPECT_TRUE(r.outputClosed);

    // A success beside the error page is the download, whichever answered first.
    state.scripts["Proxy Non Auto"] = delivering("the real file");
    r = run();
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.received, "the real file");
  }
}

TEST_F(DownloadRaceTest, EmptySuccessfulBodyWinsAndClosesTheOutput) {
  state.stateProxy = ProxySettings{std::string("proxy.example:3128"), std::nullopt};
  // State Proxy attempts only when its detected settings carry a proxy list, so one is set here.
  Script empty = delivering("", std::string("0"));
  Script emptyUnknown = delivering("");
  emptyUnknown.contentLength.reset();
  for (const Script& s : {empty, emptyUnknown}) {
    forgetWorkingProxy();
    state.scripts = {{"State Proxy", s}};
    const RaceRun r = run();
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.received, "");
    EXPECT_TRUE(r.outputClosed);
    // It won through the gate, so its proxy is the working proxy.
    ASSERT_TRUE(workingProxy());
    EXPECT_EQ(workingProxy()->proxyList, "proxy.example:3128");
  }
}

TEST_F(DownloadRaceTest, WinnerThatBreaksOffFailsTheRaceAndClosesTheOutput) {
  // Claims 20 bytes but delivers 10, so the body ends short of its length.
  Script shortBody = delivering("0123456789", std::string("20"));
  Script readError = delivering("0123456789");
  readError.contentLength.reset();
  readError.readFailsAtEnd = true;
  for (const Script& s : {shortBody, readError}) {
    state.scripts = {{"Direct", s}};
    // A second strategy that would deliver later must not take over a stream already half written.
    Script late = delivering("late copy");
    late.waitsForWin = true;
    state.scripts["Windows Proxy"] = late;
    const RaceRun r = run();
    EXPECT_EQ(r.result, -1);
    EXPECT_EQ(r.received, "0123456789");
    EXPECT_TRUE(r.outputClosed);
  }
}

// Direct claims 10 bytes but has none; since it wrote nothing, Proxy Non Auto can still win with
// its whole body.
TEST_F(DownloadRaceTest, ShortBodyOfAStrategyThatNeverWroteLeavesTheRaceOpen) {
  state.scripts = {{"Direct", delivering("", std::string("10"))}, {"Proxy Non Auto", delivering("whole")}};
  const RaceRun r = run();
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.received, "whole");
}

TEST_F(DownloadRaceTest, HangingStrategiesDoNotHoldUpTheWinner) {
  Script hanging;
  hanging.hangs = true;
  // Proxy lists are set so State Proxy and WPAD do attempt, then hang in open.
  state.stateProxy = ProxySettings{std::string("blackhole.example:1"), std::nullopt};
  state.wpadProxy = ProxySettings{std::string("wpad-blackhole.example:1"), std::nullopt};
  state.scripts = {{"Direct", delivering("fast")}, {"State Proxy", hanging}, {"WPAD", hanging}};
  // run() releases the hanging strategies only after the race has returned.
  const RaceRun r = run();
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.received, "fast");
}

TEST_F(DownloadRaceTest, OneOfTwoDeliveringStrategiesWrites) {
  state.scripts = {{"Direct", delivering("AAAAAAAAAAAAAAAAAAAAAAAAA")},
                   {"Windows Proxy", delivering("BBBBBBBBBBBBBBBBBBBBBBBBB")},
                   {"Proxy Non Auto", delivering("CCCCCCCCCCCCCCCCCCCCCCCCC")}};
  // The three bodies are the same length, so only a single repeated letter shows that one strategy
  // alone wrote; 20 runs vary the thread timing.
  for (int i = 0; i < 20; ++i) {
    const RaceRun r = run();
    EXPECT_EQ(r.result, 0);
    ASSERT_EQ(r.received.size(), 25u);
    EXPECT_EQ(r.received.find_first_not_of(r.received[0]), std::string::npos) << r.received;
  }
}

TEST_F(DownloadRaceTest, WorkingProxyIsWhatTheWinnerUsed) {
  const ProxySettings stateSettings{std::string("state.example:8080"), std::string("<local>")};
  const ProxySettings wpadSettings{std::string("wpad.example:8080"), std::nullopt};
  const ProxySettings systemSettings{std::string("system.example:3128"), std::nullopt};
  struct Case {
    const char* winner;
    std::optional<ProxySettings> proxyInUse; // what the session reports
    std::optional<std::string> expected;     // working proxy list afterwards
  };
  // The session's report decides for Windows Proxy, the detected settings for State Proxy and
  // WPAD; an empty list leaves no working proxy, and "nobody" names no strategy, so every open
  // fails and nothing is remembered.
  for (const Case& c : {Case{"Direct", std::nullopt, std::nullopt},
                        Case{"State Proxy", std::nullopt, std::string("state.example:8080")},
                        Case{"WPAD", std::nullopt, std::string("wpad.example:8080")},
                        Case{"Windows Proxy", systemSettings, std::string("system.example:3128")},
                        Case{"Proxy Non Auto", ProxySettings{std::string(""), std::nullopt}, std::nullopt},
                        Case{"nobody", std::nullopt, std::nullopt}}) {
    SCOPED_TRACE(c.winner);
    forgetWorkingProxy();
    state.stateProxy = stateSettings;
    state.wpadProxy = wpadSettings;
    Script s = delivering("body");
    s.proxyInUse = c.proxyInUse;
    state.scripts = {{c.winner, s}};
    run();
    const std::optional<ProxySettings> working = workingProxy();
    EXPECT_EQ(working ? working->proxyList : std::nullopt, c.expected);
    if (std::string(c.winner) == "State Proxy") {
      EXPECT_EQ(working->proxyBypassList, "<local>");
    }
  }
}

TEST_F(DownloadRaceTest, StrategiesGetTheirOwnProxySettings) {
  state.stateProxy = ProxySettings{std::string("state.example:8080"), std::nullopt};
  state.wpadProxy = ProxySettings{std::string("wpad.example:8080"), std::string("*.local")};
  // No scripts, so every open fails, but plannedProxies still records what each plan carried.
  run();
  EXPECT_EQ(state.plannedProxies["State Proxy"]->proxyList, "state.example:8080");
  EXPECT_EQ(state.plannedProxies["WPAD"]->proxyBypassList, "*.local");
  for (const char* plain : {"Direct", "Windows Proxy", "Proxy Non Auto"}) EXPECT_FALSE(state.plannedProxies[plain]);

  // Without a proxy list the two proxy strategies do not attempt; nor with a line break in a text.
  for (const ProxySettings& unusable : {ProxySettings{}, ProxySettings{std::string("a:1\r\nb:2"), std::nullopt},
                                        ProxySettings{std::string("a:1"), std::string("x\ny")}}) {
    // Cleared so the counts below describe this run only.
    state.opens.clear();
    state.stateProxy = unusable;
    state.wpadProxy = unusable;
    run();
    EXPECT_EQ(state.opens.count("State Proxy"), 0u);
    EXPECT_EQ(state.opens.count("WPAD"), 0u);
    EXPECT_EQ(state.opens["Direct"], 1);
  }
}

TEST_F(DownloadRaceTest, StrategyFilterLetsOnlyThatStrategyAttempt) {
  state.stateProxy = ProxySettings{std::string("state.example:8080"), std::nullopt};
  state.scripts = {{"Direct", delivering("direct")}, {"Windows Proxy", delivering("system")}};
  RaceOptions options;
  options.strategyFilter = std::string("Windows Proxy");
  const RaceRun r = run(options);
  EXPECT_EQ(r.received, "system");
  // A single entry means no other strategy called open at all, not even State Proxy, which has a
  // proxy list.
  EXPECT_EQ(state.opens.size(), 1u);
  EXPECT_EQ(state.opens["Windows Proxy"], 1);
}

TEST_F(DownloadRaceTest, ProxyCredentialsAreAskedAtMostOncePerRace) {
  Script challenged = delivering("through the proxy");
  challenged.status = 407;
  struct Case {
    const char* what;
    bool answer;
    bool promptsAllowed;
    int expectedPrompts;
    int expectedResult;
  };
  for (const Case& c : {Case{"credentials given", true, true, 1, 0}, Case{"prompt cancelled", false, true, 1, -1},
                        Case{"silent run", true, false, 0, -1}}) {
    SCOPED_TRACE(c.what);
    state.prompts = 0;
    state.promptAnswer = c.answer;
    // Both strategies meet 407, yet at most one prompt reaches the user; in the silent run neither
    // is asked, both stay at 407 and the race fails.
    state.scripts = {{"Windows Proxy", challenged}, {"Proxy Non Auto", challenged}};
    RaceOptions options;
    options.credentialPromptsAllowed = c.promptsAllowed;
    const RaceRun r = run(options);
    EXPECT_EQ(state.prompts, c.expectedPrompts);
    EXPECT_EQ(r.result, c.expectedResult);
    if (c.expectedResult == 0) {
      EXPECT_EQ(r.received, "through the proxy");
    }
  }
}

TEST_F(DownloadRaceTest, NoCredentialsPromptOnceTheDownloadWorked) {
  Script challenged = delivering("late");
  challenged.status = 407;
  challenged.waitsForWin = true;
  // The challenged strategy opens only after Direct has delivered, so by the time it meets 407
  // there is nothing left to ask credentials for.
  state.scripts = {{"Direct", delivering("direct body")}, {"Windows Proxy", challenged}};
  const RaceRun r = run();
  EXPECT_EQ(r.received, "direct body");
  EXPECT_EQ(state.prompts, 0);
}

TEST_F(DownloadRaceTest, RaceWithoutAnyWorkingStrategyFails) {
  state.scripts.clear();
  const RaceRun r = run();
  EXPECT_EQ(r.result, -1);
  EXPECT_TRUE(r.outputClosed);
  EXPECT_EQ(state.opens.size(), 3u); // the two proxy strategies had no proxy list
}

} // namespace
