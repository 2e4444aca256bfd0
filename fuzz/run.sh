#!/bin/bash
# Builds a fuzz target with clang (default archive_reader_fuzz, or event_records_fuzz or
# registry_data_fuzz) and runs it for SECONDS (default 300) on a copy of its seed corpus; new inputs it
# finds stay in build/fuzz/corpus (build/fuzz/corpus-<target> for the other targets).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-300}
target=${2:-archive_reader_fuzz}
export KX_CACHE_DIR=${KX_CACHE_DIR:-$root/.cache}
cmake -S "$root" -B "$root/build/fuzz" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DKX_FUZZ=ON -DKX_BUILD_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build/fuzz" --target "$target"
if [ "$target" = archive_reader_fuzz ]; then
  corpus="$root/build/fuzz/corpus"
  mkdir -p "$corpus"
  cp -n "$root"/tests/fixtures/archive_corpus/* "$corpus/"
else
  corpus="$root/build/fuzz/corpus-$target"
  mkdir -p "$corpus"
fi
"$root/build/fuzz/fuzz/$target" -max_total_time="$seconds" -max_len=65536 -timeout=20 "$corpus"
