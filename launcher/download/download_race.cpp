/*
 * Runs one download as a race of connection strategies, each on its own thread and all sharing one
 * DownloadRace record. runDownloadRace creates the record, starts every strategy's thread while
 * holding the gate, then waits on the gate's condition until done is set. Each thread resolves its
 * proxy and opens a request through the HttpTransport. Only a 2xx response that reads a first
 * chunk, or ends with an empty body, may claim the win; the winner alone writes to the RingBuffer
 * and saves the proxy it used. done is set when the winner completes or fails, or when the last
 * thread ends without a winner.
 */
#include "download/download_race.h"

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "log/launcher_log.h"
#include "splash/splash_screen.h"
#include "threads/wait_lock.h"

namespace {

// Bytes asked for in each read; also the size of each strategy's read buffer.
constexpr int32_t kReadChunk = 32768;
// Content-Length text of this many characters or more is treated as an unknown size.
constexpr size_t kContentLengthCapacity = 256;

// Where a strategy's proxy comes from: none, the settings detected once before the threads start,
// or WPAD discovery run on the strategy's own thread.
enum class ProxySource { kNone, kState, kWpad };

struct Strategy {
  const char* name;
  unsigned long accessType;
  ProxySource proxy;
};

// In the order their threads start. Access types as InternetOpenA takes them: 1 direct, 3 named
// proxy, 0 preconfigured, 4 preconfigured without automatic proxy.
const Strategy kStrategies[] = {
    {"Direct", 1, ProxySource::kNone},         {"State Proxy", 3, ProxySource::kState},
    {"WPAD", 3, ProxySource::kWpad},           {"Windows Proxy", 0, ProxySource::kNone},
    {"Proxy Non Auto", 4, ProxySource::kNone},
};
// Number of strategies; also the starting value of threadsLeft.
constexpr int kStrategyCount = sizeof(kStrategies) / sizeof(kStrategies[0]);

} // namespace

// Exact, case-sensitive match against the table's names: "WPAD" matches and "wpad" does not.
bool isDownloadStrategyName(const std::string& name) {
  for (const Strategy& strategy : kStrategies) {
    if (name == strategy.name) return true;
  }
  return false;
}

// Shared by the runner and every strategy thread; heap-allocated and never freed by
// runDownloadRace, because losing threads may still be connecting or reading after it returns.
struct DownloadRace {
  std::string url;
  RingBuffer* output = nullptr;
  const HttpTransport* transport = nullptr;
  RaceOptions options;
  ProxySettings stateProxy;

  WaitLock gate; // downloadWorked, threadsLeft, done and the winner's outcome
  WaitCondition changed;
  bool downloadWorked = false;
  // Set only by failWinner; a race succeeds only when downloadWorked is true and this is false.
  bool winnerFailed = false;
  // Set only through setDone, with the gate held; runDownloadRace waits for it.
  bool done = false;
  // Set to the strategy count under the gate before any thread can pass its first lock, then
  // counted down as each thread ends.
  int threadsLeft = 0;

  std::mutex credentialsLock; // one proxy-credentials prompt at a time
  // Once true, no later 407 gets a prompt, whatever the first prompt's outcome.
  bool credentialsHandled = false;

  // Joined only by DownloadRace_finish.
  std::vector<std::thread> threads;
};

namespace {

const char* orDash(const std::optional<std::string>& text) { return text ? text->c_str() : "-"; }

// The Content-Length header's value: decimal digits only, or the size is unknown.
std::optional<int64_t> parseContentLength(const std::optional<std::string>& header) {
  // Example: "1048576" gives 1048576; "", "-5", "12a" or a text of 256 characters or more give
  // nothing.
  if (!header || header->empty() || header->size() >= kContentLengthCapacity) return std::nullopt;
  int64_t value = 0;
  for (char c : *header) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    // Refuses values beyond 2^52, well before the next multiplication could overflow int64_t.
    if (value > (int64_t{1} << 52)) return std::nullopt;
  }
  return value;
}

// One strategy's request, closed exactly once whichever way the attempt ends.
struct OpenExchange {
  const HttpTransport& transport;
  HttpExchange* exchange;
  // Runs on every return path of attempt, so an early return after open still closes the request.
  ~OpenExchange() {
    if (exchange) transport.close(exchange);
  }
};

// Callers hold the gate; wakeAll lets runDownloadRace's wait re-check done.
void setDone(DownloadRace* race) {
  race->done = true;
  race->changed.wakeAll();
}

// Under the gate: the first strategy with a body becomes the download and records its proxy.
bool claimWin(DownloadRace* race, const char* name, HttpExchange* exchange, const std::optional<ProxySettings>& proxy) {
  // Holding the gate makes the test and the setting of downloadWorked one step, so when two
  // strategies read a first chunk at once only one can win.
  WaitLockHold hold(race->gate);
  logMessage("[HttpDownloader] [%s] Download is now active.\n", name);
  if (race->downloadWorked) {
    logMessage("[HttpDownloader] [%s] Thread returning as another has worked\n", name);
    return false;
  }
  race->downloadWorked = true;
  logMessage("[HttpDownloader] [%s] Opened file. Set downloadWorked to TRUE (%d)\n", name, 1);
  // A strategy that opened with explicit proxy settings saves those; otherwise the session is
  // asked which proxy it actually went through, and nothing is saved for a direct connection.
  if (proxy) {
    logMessage("[HttpDownloader] [%s] Copying proxy settings.\n", name);
    saveWorkingProxy(proxy->proxyList, proxy->proxyBypassList);
  } else {
    logMessage("[HttpDownloader] [%s] No proxy settings detected.\n", name);
    logMessage("[HttpDownloader] Querying internet settings for proxy.\n");
    const std::optional<ProxySettings> used = race->transport->proxyInUse(exchange);
    if (!used) {
      logMessage("[HttpDownloader] Direct connection (no proxy) found.\n");
    } else {
      logMessage("[HttpDownloader] Detected proxy: '%s' '%s'\n", orDash(used->proxyList),
                 orDash(used->proxyBypassList));
      saveWorkingProxy(used->proxyList, used->proxyBypassList);
    }
  }
  return true;
}

// The winner cannot deliver the whole body: the consumer must not wait for the rest, and the race
// has failed, since no other strategy may write once one has started.
void failWinner(DownloadRace* race, const char* name) {
  logMessage("[HttpDownloader] [%s] The download broke off after it had started; closing the buffer.\n", name);
  // Closing the output ends the consumer's stream; winnerFailed then makes runDownloadRace report
  // -1.
  RingBuffer_close(race->output);
  WaitLockHold hold(race->gate);
  race->winnerFailed = true;
  setDone(race);
}

void completeWinner(DownloadRace* race, const char* name, std::chrono::steady_clock::time_point start) {
  // Measured from just before the first read, so connection set-up is not counted.
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  logMessage("[HttpDownloader] [%s] Closing buffer... (download took %lf)\n", name, seconds);
  RingBuffer_close(race->output);
  SetProgress(100);
  WaitLockHold hold(race->gate);
  setDone(race);
}

// Called while credentialsLock is held, so the lock order is credentialsLock then gate; no code
// holding the gate takes credentialsLock.
bool downloadHasWorked(DownloadRace* race) {
  WaitLockHold hold(race->gate);
  return race->downloadWorked;
}

// A proxy answered 407. One prompt per race at most, none once the download has worked and none
// when nobody is there to answer. True when the request now has another status.
bool passProxyAuthentication(DownloadRace* race, const char* name, HttpExchange* exchange, int* status) {
  // Serializes strategies that meet a 407 at the same time; the second waits here and then sees
  // credentialsHandled.
  std::lock_guard<std::mutex> hold(race->credentialsLock);
  if (race->credentialsHandled || downloadHasWorked(race)) {
    logMessage("[HttpDownloader] [%s] Proxy thread returning as another has connected to the proxy\n", name);
    return false;
  }
  if (!race->options.credentialPromptsAllowed) {
    logMessage("[HttpDownloader] [%s] The proxy asks for credentials, but nobody can be asked in this run.\n", name);
    race->credentialsHandled = true;
    return false;
  }
  // Prompts again as long as the proxy still answers 407, for example after wrong credentials. The
  // loop ends when the user cancels or another status comes back.
  while (*status == 407) {
    logMessage("[HttpDownloader] [%s] Status code is %d\n", name, *status);
    if (!race->transport->retryWithCredentials(exchange)) {
      race->credentialsHandled = true;
      logMessage("[HttpDownloader] [%s] Could not get proxy credentials.\n", name);
      return false;
    }
    *status = race->transport->status(exchange);
  }
  // Any status other than 407 counts as passing; attempt then checks whether it is a success.
  race->credentialsHandled = true;
  return true;
}

int attempt(DownloadRace* race, const Strategy& strategy, const std::optional<ProxySettings>& proxy) {
  const char* name = strategy.name;
  const HttpTransport& transport = *race->transport;
  // Skipped strategies still end through runStrategy and count down threadsLeft.
  if (race->options.strategyFilter && *race->options.strategyFilter != name) {
    logMessage("[HttpDownloader] [%s] Skipping for debug purposes.\n", name);
    return 0;
  }
  logMessage("[HttpDownloader] [%s] [1] Starting download...\n", name);
  OpenExchange open{transport, transport.open(HttpStrategyPlan{name, strategy.accessType, proxy}, race->url)};
  // open has logged why; a strategy that cannot connect just drops out.
  if (!open.exchange) return 0;
  int status = transport.status(open.exchange);
  logMessage("[HttpDownloader] [%s] [4] Starting download...\n", name);
  if (status == 407 && !passProxyAuthentication(race, name, open.exchange, &status)) return 0;
  // Only a success competes: an error page must never become a version file or an archive.
  if (status < 200 || status > 299) {
    logMessage("[HttpDownloader] [%s] Status code %d is not a success; giving up.\n", name, status);
    return 0;
  }
  logMessage("[HttpDownloader] [%s] Connection setup, querying length\n", name);
  const std::optional<int64_t> size = parseContentLength(transport.contentLength(open.exchange));
  if (size) {
    logMessage("[HttpDownloader] [%s] Required file size is %lld\n", name, static_cast<long long>(*size));
  } else {
    logMessage("[HttpDownloader] [%s] Required file size is unknown!\n", name);
  }
  const auto start = std::chrono::steady_clock::now();
  // With an unknown size, remaining starts at 0 and the loop runs until a read returns 0.
  int64_t remaining = size.value_or(0);
  bool won = false;
  std::vector<char> buffer(kReadChunk);
  // With a known size the loop stops once that many bytes have arrived; a read that overshoots
  // leaves remaining negative.
  while (!size || remaining > 0) {
    // Example: size 100000 with 25000 left shows 75; an unknown size reports -1. Only the winner
    // reports progress, and only before its next read.
    if (won) SetProgress(size ? static_cast<int>(100 - remaining * 100 / *size) : -1);
    const int32_t n = transport.read(open.exchange, buffer.data(), kReadChunk);
    if (n < 0) {
      if (won) failWinner(race, name);
      return 0;
    }
    if (n == 0) {
      logMessage("[HttpDownloader] [%s] Read 0 bytes so finishing.\n", name);
      break;
    }
    remaining -= n;
    if (!won) {
      // A loser has read one chunk, finds the race already won and returns without writing.
      if (!claimWin(race, name, open.exchange, proxy)) return 0;
      won = true;
      logMessage("[HttpDownloader] [%s] Starting to write data to file...\n", name);
    }
    // A negative result means the consumer closed the buffer; the winner then fails the race,
    // since no other strategy may take over.
    if (RingBuffer_write(race->output, buffer.data(), n) < 0) {
      logMessage("[HttpDownloader] [%s] The reader closed the buffer.\n", name);
      failWinner(race, name);
      return 0;
    }
  }
  // Example: Content-Length 100 with a body that ends after 60 bytes leaves 40, and one of 120
  // bytes leaves -20. Both fail, and a winner fails the race.
  if (size && remaining != 0) {
    logMessage("[HttpDownloader] [%s] Warning: download complete but required length is still %lld.\n", name,
               static_cast<long long>(remaining));
    if (won) failWinner(race, name);
    return 0;
  }
  // An empty body is a whole download too; it wins through the gate like any other.
  if (!won && !claimWin(race, name, open.exchange, proxy)) return 0;
  completeWinner(race, name, start);
  return 1;
}

void runStrategy(DownloadRace* race, const Strategy& strategy) {
  const char* name = strategy.name;
  logMessage("[HttpDownloader] [%s] +++ Start +++\n", name);
  // Waits until runDownloadRace has started every thread and set threadsLeft, so no thread counts
  // down before the count exists.
  race->gate.lock();
  logMessage("[HttpDownloader] [%s] Got lock - running now.\n", name);
  race->gate.unlock();

  std::optional<ProxySettings> proxy;
  bool attempting = true;
  if (strategy.proxy == ProxySource::kState) {
    // The settings detectProxy gave once for the race, read by this strategy only.
    proxy = race->stateProxy;
  } else if (strategy.proxy == ProxySource::kWpad) {
    logMessage("[HttpDownloader] [WPAD] Detecting WPAD proxy configuration\n");
    proxy = race->transport->detectWpad(race->url);
  }
  if (proxy) {
    // A proxy strategy attempts only with a non-empty proxy list for which, with its bypass list,
    // proxyTextIsSafe holds; otherwise it ends without a request.
    attempting = proxy->proxyList && !proxy->proxyList->empty() && proxyTextIsSafe(proxy->proxyList) &&
                 proxyTextIsSafe(proxy->proxyBypassList);
    if (attempting) {
      logMessage("[HttpDownloader] [%s] Downloading with proxy settings (%s, %s)\n", name, orDash(proxy->proxyList),
                 orDash(proxy->proxyBypassList));
    }
  }
  if (attempting) {
    logMessage("[HttpDownloader] [%s] Starting download attempt...\n", name);
    // The result is not used: the outcome reaches runDownloadRace only through the shared flags.
    attempt(race, strategy, proxy);
  }

  logMessage("[HttpDownloader] [%s] Finishing off thread...\n", name);
  WaitLockHold hold(race->gate);
  race->threadsLeft -= 1;
  // The last thread to end sets done, which wakes runDownloadRace when no winner has completed or
  // failed first.
  if (race->threadsLeft <= 0) setDone(race);
  logMessage("[HttpDownloader] [%s] --- End --- (worked=%d,threads=%d)\n", name, race->downloadWorked ? 1 : 0,
             race->threadsLeft);
}

std::vector<DownloadRace*>& keptRaces() {
  // Allocated and never destroyed, so kept records stay reachable for the life of the process;
  // keptLock in runDownloadRace serializes the pushes.
  static auto* kept = new std::vector<DownloadRace*>();
  return *kept;
}

} // namespace

int runDownloadRace(const std::string& url, RingBuffer* output, const HttpTransport& transport,
                    const RaceOptions& options, DownloadRace** raceOut) {
  DownloadRace* race = new DownloadRace;
  race->url = url;
  race->output = output;
  race->transport = &transport;
  race->options = options;
  // Detected once, on the calling thread, before any strategy starts.
  race->stateProxy = transport.detectProxy(url);

  {
    WaitLockHold hold(race->gate);
    // kStrategies is static, so the reference each thread receives stays valid; holding the gate
    // keeps every thread at its first lock until threadsLeft is set.
    for (const Strategy& strategy : kStrategies) race->threads.emplace_back(runStrategy, race, std::cref(strategy));
    race->threadsLeft = kStrategyCount;
  }
  bool worked = false;
  {
    WaitLockHold hold(race->gate);
    while (!race->done) race->changed.wait(race->gate);
    // A winner that failed after it had started still counts as failure.
    worked = race->downloadWorked && !race->winnerFailed;
    logMessage("[HttpDownloader] Download Tasks Complete! (success=%d)\n", worked ? 1 : 0);
  }
  // Either way the record is not freed here, because strategy threads may still be running.
  if (raceOut) {
    *raceOut = race;
  } else {
    static std::mutex keptLock;
    std::lock_guard<std::mutex> hold(keptLock);
    keptRaces().push_back(race);
  }
  if (worked) return 0;
  logMessage("[HttpDownloader] Downloads failed. Closing buffer.\n");
  RingBuffer_close(output);
  return -1;
}

void DownloadRace_finish(DownloadRace* race) {
  // Blocks until every strategy ends; one still connecting or reading may take as long as its
  // transport's time-outs.
  for (std::thread& thread : race->threads) thread.join();
  delete race;
}
