#!/usr/bin/env bash
# Two real game processes play online over loopback, headless, bots in both seats: a host that starts
# as soon as its guest sits, a match of one second so that the first goal (in overtime) ends it, and a
# guest that joins by address. Both must see the same goals in the same order, and end cleanly.
# Usage: online-match-test.sh path/to/vorbund [more guest options, such as -netping 300 -netloss 0.1]
set -uo pipefail
game=$1
shift
work=$(mktemp -d)
trap 'kill $host_pid 2>/dev/null; rm -rf "$work"' EXIT
mkdir -p "$work/host" "$work/guest"

VORBUND_DATA_DIR=$work/host timeout 200 "$game" -headless -nethost -netauto -netbot -netmatch 1 -seconds 150 \
    >"$work/host/out" 2>&1 &
host_pid=$!
for _ in $(seq 100); do
    grep -q "NET host: room open" "$work/host/out" && break
    sleep 0.1
done
VORBUND_DATA_DIR=$work/guest timeout 200 "$game" -headless -netjoin 127.0.0.1 -netbot -netready -seconds 150 "$@" \
    >"$work/guest/out" 2>&1
guest_status=$?
wait $host_pid
host_status=$?

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
for side in host guest; do
    if grep -qE 'AddressSanitizer|LeakSanitizer|runtime error:' "$work/$side/out"; then fail "$side: sanitizer report"; fi
done
[[ $host_status -eq 0 ]] || fail "host ended with $host_status"
[[ $guest_status -eq 0 ]] || fail "guest ended with $guest_status"
grep -q "NET host: .* joins as slot 1 (Car_Orange)" "$work/host/out" || fail "the guest never sat"
grep -q "NET guest: welcome, slot 1 (Car_Orange)" "$work/guest/out" || fail "the guest was never welcomed"
grep -q "MATCH END" "$work/host/out" || fail "the host's match did not end"
host_end=$(grep -o "MATCH END .*" "$work/host/out")
guest_end=$(grep -o "MATCH END .*" "$work/guest/out")
[[ "$host_end" == "$guest_end" ]] || fail "the ends differ: host [$host_end], guest [$guest_end]"
for side in host guest; do
    if grep -q "^\[Error\]" "$work/$side/out"; then fail "$side: an error in the log"; fi
done
host_goals=$(grep -o "FLOW goal .*" "$work/host/out")
guest_goals=$(grep -o "FLOW goal .*" "$work/guest/out")
[[ -n $host_goals ]] || fail "no goal on the host"
[[ "$host_goals" == "$guest_goals" ]] || fail "the goals differ: host [$host_goals], guest [$guest_goals]"
if [[ $failures -gt 0 ]]; then
    for side in host guest; do
        echo "--- $side"
        grep -v " tick " "$work/$side/out" | tail -40
    done
    exit 1
fi
echo "online match: host and guest saw [$host_goals]"
