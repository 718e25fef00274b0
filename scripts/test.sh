#!/usr/bin/env bash
# Sets up, builds and runs every test: the normal build, then the same tests under
# AddressSanitizer and UndefinedBehaviorSanitizer, then a short fuzz run of the network decoders.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
jobs=$(nproc)
# The screen tests draw through GL and need a display: give every ctest run a virtual one.
display=()
if command -v xvfb-run >/dev/null 2>&1; then display=(xvfb-run -a -s "-screen 0 1280x720x24"); fi

"$root/scripts/check-layers.sh"
"$root/scripts/build.sh" build
"${display[@]}" ctest --test-dir "$root/build" --output-on-failure --parallel "$jobs" --timeout 300

"$root/scripts/build.sh" build-asan -DVORBUND_SANITIZE=ON -DVORBUND_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 LSAN_OPTIONS=suppressions="$root/Tests/lsan.supp" UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  "${display[@]}" ctest --test-dir "$root/build-asan" --output-on-failure --parallel "$jobs" --timeout 600
# The network decoders under libFuzzer for a minute, from the committed seeds (skipped without clang).
"$root/scripts/fuzz.sh" 60
echo "test.sh: all tests passed"
