#!/usr/bin/env bash
# Fuzzes the network decoders with clang's libFuzzer for a bounded time, starting from the committed
# seeds in fuzz/corpus (which it never changes). Skips, saying so, where clang is not installed.
# Usage: scripts/fuzz.sh [seconds, default 60] [more libFuzzer options...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
shift || true
if ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzz: clang++ is not installed; skipping the decoder fuzz run"
  exit 0
fi
build="$root/build-fuzz"
cmake -S "$root/fuzz" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ >/dev/null
if ! cmake --build "$build" --parallel "$(nproc)" >"$build/build.log" 2>&1; then
  tail -n 40 "$build/build.log" >&2
  echo "fuzz: the decoder fuzz build failed" >&2
  exit 1
fi
work="$build/corpus"
mkdir -p "$work"
# The fuzzer's finds stay in the build tree; a crash leaves its input there as crash-*.
cd "$build"
status=0
./net_fuzz -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 "$@" \
  "$work" "$root/fuzz/corpus" >fuzz.log 2>&1 || status=$?
grep -E "^(#[0-9]+ +(INITED|DONE)|Done [0-9]+ runs|stat::number_of_executed_units|==[0-9]+==ERROR|SUMMARY)" fuzz.log || true
if [ "$status" -ne 0 ]; then
  tail -n 40 fuzz.log >&2
  echo "fuzz: the decoder fuzz run failed (status $status); the crashing input is in $build" >&2
  exit "$status"
fi
echo "fuzz: decoders fuzzed for ${seconds} s without a finding"
