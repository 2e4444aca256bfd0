#!/usr/bin/env bash
# Runs the benchmarks natively and under Wine; each prints its ratio against a reference measured in
# the same run. Needs the Windows builds of scripts/setup.sh; builds the optimised native preset itself.
# Optional argument: megabytes to move through the ring buffer (default 2000). The file benchmarks
# work on a 200 MB bundle kept in build/bench-data and on a runtime-shaped archive kept in the cache
# (both made once). Run it on an otherwise idle machine.
set -uo pipefail
source "$(dirname "$0")/../scripts/lib.sh"
mb="${1:-2000}"
cmake --preset native-release >/dev/null && cmake --build --preset native-release >/dev/null || die "building native-release"
native="$ROOT/build/native-release"
data="$ROOT/build/bench-data"
mkdir -p "$data"
windows_path() { echo "Z:${1//\//\\}"; }

# Best of three wall-clock seconds of a command (its output discarded).
best_of_three() {
  local best="" t0 t1 s
  for _ in 1 2 3; do
    t0=$(date +%s.%N)
    "$@" >/dev/null 2>&1
    t1=$(date +%s.%N)
    s=$(echo "$t1 - $t0" | bc)
    if [ -z "$best" ] || [ "$(echo "$s < $best" | bc)" = 1 ]; then best=$s; fi
  done
  echo "$best"
}

# The runtime-shaped payload: the files of the Java runtime the setup installs (links followed, as an
# installed runtime holds them), packed, signed with the tests' key and xz-compressed by our tool
# (in independent blocks, which the launcher decodes on several threads).
# Made once and kept in the cache (KX_BENCH_RUNTIME names another runtime folder, KX_BENCH_CACHE
# another place to keep it).
runtime_source="${KX_BENCH_RUNTIME:-/usr/lib/jvm/java-17-openjdk-amd64}"
bench_cache="${KX_BENCH_CACHE:-$CACHE_DIR/bench}"
archive="$bench_cache/runtime-blocks.xz"
if [ ! -f "$archive" ]; then
  step "packing the runtime-shaped payload from $runtime_source (once, a few minutes)"
  [ -d "$runtime_source" ] || die "no runtime at $runtime_source"
  mkdir -p "$bench_cache"
  rm -rf "$bench_cache/runtime" "$archive.part"
  # Links that lead nowhere (lib/src.zip without the sources package) are left out.
  cp -rL "$runtime_source" "$bench_cache/runtime" 2>/dev/null
  [ -d "$bench_cache/runtime/lib" ] || die "copying the runtime"
  "$native/tools/kxarchive" pack "$bench_cache/runtime" "$archive.part" \
    --key "$ROOT/tests/fixtures/keys/test_signing_key.der" --xz || die "packing the runtime"
  mv "$archive.part" "$archive"
  rm -rf "$bench_cache/runtime"
fi
key_hex="$ROOT/tests/fixtures/keys/test_public_key.hex"
bundle="$data/bundle.bin"
"$native/bench/marker_search_bench" "$bundle" 200 >/dev/null || die "writing the bundle file"

# The references are measured again right before each benchmark that uses them, so that a ratio
# compares two measures taken under the same load.
xz_reference() { best_of_three sh -c "xz -dc '$archive' >/dev/null"; }
xz_threaded_reference() { best_of_three sh -c "xz -T2 -dc '$archive' >/dev/null"; }
openssl_reference() { best_of_three openssl dgst -sha3-256 "$bundle"; }
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg) (on a busy machine the ratios are not the goal figures)"

echo "== ring buffer, native"
"$native/bench/ring_buffer_bench" "$mb"
echo "== marker search, native"
"$native/bench/marker_search_bench" "$bundle" 200
echo "== signed runtime archive through startLzmaUnarchive, native"
xz_seconds=$(xz_reference)
"$native/bench/lzma_unarchive_bench" "$archive" "$data/extracted" "$key_hex" "$xz_seconds"
echo "== Keccak-256, native"
"$native/bench/keccak_bench" "$bundle" "$(openssl_reference)"

# The download benchmark's loopback server: a 200 MB body and a small one, made once.
downloads="$data/downloads"
mkdir -p "$downloads"
[ -f "$downloads/large.bin" ] || head -c 209715200 /dev/urandom >"$downloads/large.bin"
[ -f "$downloads/small.bin" ] || head -c 4096 /dev/urandom >"$downloads/small.bin"
rm -f "$data/server.port"
python3 "$ROOT/tests/servers/fault_http_server.py" --root "$downloads" --log /dev/null \
  --port-file "$data/server.port" --lifetime 3600 </dev/null >/dev/null 2>&1 &
server=$!
for _ in $(seq 100); do [ -s "$data/server.port" ] && break; sleep 0.1; done
server_url="http://127.0.0.1:$(cat "$data/server.port" 2>/dev/null)"
curl_reference() { best_of_three curl -s -o /dev/null "$server_url/large.bin"; }

wine_session_start
widths=(64)
"$ROOT/scripts/can-run-32bit.sh" && widths+=(32)
for width in "${widths[@]}"; do
  build="$ROOT/build/win$width/bench"
  if [ ! -f "$build/marker_search_bench.exe" ]; then
    echo "== Wine $width-bit: not built (cmake --build --preset win$width)"
    continue
  fi
  echo "== ring buffer, Wine $width-bit"
  "$ROOT/cmake/wine-run.sh" "$build/ring_buffer_bench.exe" "$mb" | tr -d '\r'
  echo "== marker search, Wine $width-bit"
  "$ROOT/cmake/wine-run.sh" "$build/marker_search_bench.exe" "$(windows_path "$bundle")" 200 | tr -d '\r'
  echo "== signed runtime archive through startLzmaUnarchive, Wine $width-bit (reference: native xz)"
  xz_seconds=$(xz_reference)
  "$ROOT/cmake/wine-run.sh" "$build/lzma_unarchive_bench.exe" "$(windows_path "$archive")" \
    "$(windows_path "$data/extracted")" "$(windows_path "$key_hex")" "$xz_seconds" | tr -d '\r'
  echo "== Keccak-256, Wine $width-bit (reference: native openssl)"
  "$ROOT/cmake/wine-run.sh" "$build/keccak_bench.exe" "$(windows_path "$bundle")" "$(openssl_reference)" | tr -d '\r'
  if [ -f "$build/install_offline_bench.exe" ]; then
    echo "== whole offline install of a bundle carrying the runtime archive by launcher.exe, Wine $width-bit (reference: native xz, one thread and two)"
    xz_seconds=$(xz_reference)
    xz_threaded_seconds=$(xz_threaded_reference)
    "$ROOT/cmake/wine-run.sh" "$build/install_offline_bench.exe" "$(windows_path "$archive")" "$xz_seconds" \
      "$xz_threaded_seconds" | tr -d '\r'
  fi
  if [ -f "$build/download_bench.exe" ] && [ -s "$data/server.port" ]; then
    echo "== 200 MB over the race into streamDownloadToFile, and the first byte with two strategies hanging, Wine $width-bit (references: curl, the race with Direct alone)"
    "$ROOT/cmake/wine-run.sh" "$build/download_bench.exe" "$server_url/large.bin" "$(curl_reference)" \
      "$server_url/small.bin" | tr -d '\r'
  fi
  if [ -f "$build/install_run_bench.exe" ]; then
    echo "== RUN decision on a 150 MB bundle until JNI_CreateJavaVM, Wine $width-bit (reference: the stub javaw.exe started directly)"
    "$ROOT/cmake/wine-run.sh" "$build/install_run_bench.exe" 150 | tr -d '\r'
  fi
done
wine_session_stop
rm -f "$data/server.port" # the server ends when its port file goes
wait "$server" 2>/dev/null

# Capture at 1920 x 1080 on a private Xvfb (Wine reads the screen when its session starts).
capture="$ROOT/build/win64/bench/capture_bench.exe"
if [ -f "$capture" ]; then
  echo "== screen capture through the JNI host at 1920 x 1080, and the overlay's CPU, Wine 64-bit (reference: BitBlt + GetDIBits)"
  display=":$((${KX_XVFB_DISPLAY:-77} + 200))"
  Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp </dev/null >/dev/null 2>&1 &
  xvfb=$!
  for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done
  DISPLAY="$display" "$ROOT/cmake/wine-run.sh" "$capture" "$(windows_path "$ROOT/build/win64/sessionnative/sessionnative64.dll")" | tr -d '\r'
  wine_session_stop
  kill "$xvfb" 2>/dev/null
  wait "$xvfb" 2>/dev/null
fi

# A pointer move through the session library until a window sees it, against a bare SendInput, on a
# private Xvfb (the window's X events need one of their own).
display=":$((${KX_XVFB_DISPLAY:-77} + 201))"
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp </dev/null >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done
for width in "${widths[@]}"; do
  input="$ROOT/build/win$width/bench/input_bench.exe"
  [ -f "$input" ] || continue
  library="$ROOT/build/win$width/sessionnative/sessionnative.dll"
  [ "$width" = 64 ] && library="$ROOT/build/win64/sessionnative/sessionnative64.dll"
  echo "== pointer move through setPointerBySendInputNormalizedCoords until the window's message, Wine $width-bit (reference: a bare SendInput)"
  DISPLAY="$display" "$ROOT/cmake/wine-run.sh" "$input" "$(windows_path "$library")" | tr -d '\r'
done
wine_session_stop
kill "$xvfb" 2>/dev/null
wait "$xvfb" 2>/dev/null
