// Latency of a pointer move through the session library's export (setPointerBySendInputNormalizedCoords,
// which follows the input desktop first), from the call until a window's WM_MOUSEMOVE arrives, against
// a bare SendInput of the same move from the same thread in the same run; the two take turns. Median and 95th
// percentile; goal: a median of at most 1.3 times the bare call's. Needs a display (bench/run.sh starts one).
//   input_bench SESSIONNATIVE_DLL [MOVES]
#include <windows.h>

#include <jni.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench_clock.h"
#include "jni_export_name.h"
#include "jni_host.h"
#include "recording_window.h"

namespace {

using SetPointer = jint(JNICALL*)(JNIEnv*, jclass, jint, jint);

// The normalised coordinate (0..65535 over the virtual desktop) of a pixel's centre.
LONG normalised(int pixel, int origin, int size) {
  return static_cast<LONG>(((2LL * (pixel - origin) + 1) * 65536) / (2LL * size));
}

UINT bareMove(LONG x, LONG y) {
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.dx = x;
  input.mi.dy = y;
  input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_VIRTUALDESK | MOUSEEVENTF_ABSOLUTE;
  return SendInput(1, &input, sizeof(input));
}

double percentile(std::vector<double> values, double fraction) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[static_cast<size_t>(fraction * static_cast<double>(values.size() - 1))];
}

} // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: input_bench SESSIONNATIVE_DLL [MOVES]\n");
    return 2;
  }
  const int moves = argc > 2 ? std::atoi(argv[2]) : 1000;
  HMODULE library = LoadLibraryA(argv[1]);
  if (!library) {
    std::fprintf(stderr, "cannot load %s\n", argv[1]);
    return 2;
  }
  const auto setPointer = reinterpret_cast<SetPointer>(reinterpret_cast<void*>(GetProcAddress(
      library, jniExportName("Java_com_nvk_utils_NativeUtils_setPointerBySendInputNormalizedCoords", 16).c_str())));
  if (!setPointer) {
    std::fprintf(stderr, "export missing\n");
    return 2;
  }
  const int left = GetSystemMetrics(SM_XVIRTUALSCREEN);
  const int top = GetSystemMetrics(SM_YVIRTUALSCREEN);
  const int width = GetSystemMetrics(SM_CXVIRTUALSCREEN);
  const int height = GetSystemMetrics(SM_CYVIRTUALSCREEN);

  jnihost::Host host;
  JNIEnv* env = host.env();
  RecordingWindow& window = testWindow();
  if (!window.placePointer({100, 100})) {
    std::fprintf(stderr, "the pointer does not stay over the window\n");
    return 2;
  }

  std::vector<double> exportMs;
  std::vector<double> bareMs;
  std::vector<double> exportCallMs; // until the call returns
  std::vector<double> bareCallMs;
  int lost = 0;
  for (int i = 0; i < 2 * moves; ++i) {
    // Every move goes somewhere new inside the window, so each one makes a message.
    const POINT target{100 + (i * 37) % 800, 100 + (i * 53) % 600};
    const LONG x = normalised(target.x, left, width);
    const LONG y = normalised(target.y, top, height);
    // A B B A: each route follows itself as often as the other one.
    const bool throughExport = i % 4 == 0 || i % 4 == 3;
    window.clear();
    const auto start = BenchClock::now();
    const UINT sent =
        throughExport ? static_cast<UINT>(jnihost::callNative(setPointer, env, nullptr, x, y)) : bareMove(x, y);
    const double callMs = secondsSince(start) * 1000.0;
    const bool arrived = sent == 1 && window.sawMoveTo(target, 1000);
    const double ms = secondsSince(start) * 1000.0;
    if (!arrived) {
      ++lost;
    } else {
      (throughExport ? exportMs : bareMs).push_back(ms);
      (throughExport ? exportCallMs : bareCallMs).push_back(callMs);
    }
    // The X server's echo of this move, handled after the next one was queued, would take its place
    // (and the next move would wait behind it): a pause lets it through, a settle now and then makes sure.
    Sleep(5);
    if (i % 100 == 99) window.settle();
  }

  const double exportMedian = percentile(exportMs, 0.5);
  const double bareMedian = percentile(bareMs, 0.5);
  std::printf("moves             %d through each route (%d not seen within 1 s, left out)\n", moves, lost);
  std::printf("bare SendInput    median %.3f ms, 95th percentile %.3f ms (the call alone: median %.3f ms)\n",
              bareMedian, percentile(bareMs, 0.95), percentile(bareCallMs, 0.5));
  std::printf("export            median %.3f ms, 95th percentile %.3f ms (the call alone: median %.3f ms)\n",
              exportMedian, percentile(exportMs, 0.95), percentile(exportCallMs, 0.5));
  const double ratio = bareMedian > 0 ? exportMedian / bareMedian : 0;
  std::printf("ratio             %8.2f of the bare call at the median (goal <= 1.30): %s\n", ratio,
              ratio > 0 && ratio <= 1.3 ? "met" : "NOT met");
  return 0;
}
