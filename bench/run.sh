#!/usr/bin/env bash
# Runs the benchmarks natively and under Wine; each prints its ratio against a reference measured in
# the same run. Needs the Windows builds of scripts/setup.sh; builds the optimised native preset itself.
# Optional argument: megabytes to move through the ring buffer (default 2000). The file benchmarks
# work on about 200 MB of data kept in build/bench-data (made once). Run it on an otherwise idle machine.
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

# 200 MB of mixed content (text that compresses well, random bytes that do not), packed, signed with
# the tests' key and xz-compressed.
archive="$data/mixed.xz"
if [ ! -f "$archive" ]; then
  step "making the 200 MB mixed archive (once)"
  rm -rf "$data/mixed"
  mkdir -p "$data/mixed/text" "$data/mixed/random"
  for i in $(seq 10); do
    seq -f "line %g of a text file, with words that repeat and numbers that do not" 1 2000000 |
      head -c 10485760 >"$data/mixed/text/part$i.txt"
    head -c 10485760 /dev/urandom >"$data/mixed/random/part$i.bin"
  done
  "$native/tools/kxarchive" pack "$data/mixed" "$archive" --key "$ROOT/tests/fixtures/keys/test_signing_key.der" --xz ||
    die "packing the mixed archive"
  rm -rf "$data/mixed"
fi
key_hex="$ROOT/tests/fixtures/keys/test_public_key.hex"
bundle="$data/bundle.bin"
"$native/bench/marker_search_bench" "$bundle" 200 >/dev/null || die "writing the bundle file"

xz_seconds=$(best_of_three sh -c "xz -dc '$archive' >/dev/null")
openssl_seconds=$(best_of_three openssl dgst -sha3-256 "$bundle")

echo "== ring buffer, native"
"$native/bench/ring_buffer_bench" "$mb"
echo "== marker search, native"
"$native/bench/marker_search_bench" "$bundle" 200
echo "== signed xz archive through startLzmaUnarchive, native"
"$native/bench/lzma_unarchive_bench" "$archive" "$data/extracted" "$key_hex" "$xz_seconds"
echo "== Keccak-256, native"
"$native/bench/keccak_bench" "$bundle" "$openssl_seconds"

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
  echo "== signed xz archive through startLzmaUnarchive, Wine $width-bit (reference: native xz)"
  "$ROOT/cmake/wine-run.sh" "$build/lzma_unarchive_bench.exe" "$(windows_path "$archive")" \
    "$(windows_path "$data/extracted")" "$(windows_path "$key_hex")" "$xz_seconds" | tr -d '\r'
  echo "== Keccak-256, Wine $width-bit (reference: native openssl)"
  "$ROOT/cmake/wine-run.sh" "$build/keccak_bench.exe" "$(windows_path "$bundle")" "$openssl_seconds" | tr -d '\r'
  if [ -f "$build/install_run_bench.exe" ]; then
    echo "== RUN decision on a 150 MB bundle until JNI_CreateJavaVM, Wine $width-bit (reference: the stub javaw.exe started directly)"
    "$ROOT/cmake/wine-run.sh" "$build/install_run_bench.exe" 150 | tr -d '\r'
  fi
done
wine_session_stop
