#!/usr/bin/env bash
# Two game processes meet in a room through the online and room screens alone, on one vorbund-lobbyd on
# loopback: the host creates the room, the guest types its code and gets ready, the host starts, and both
# must see the same first goal. Each side is a test of the game's own start-up and scenes.
# Usage: online-room-test.sh path/to/vorbund-lobbyd path/to/vorbund_tests
set -uo pipefail
lobbyd=$1
tests=$2
work=$(mktemp -d)
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; rm -rf "$work"' EXIT

"$lobbyd" --bind 127.0.0.1 --port 0 >"$work/lobbyd.out" 2>&1 &
pids+=($!)
port=""
for _ in $(seq 100); do
    port=$(grep -oP 'LOBBY listening on 127\.0\.0\.1:\K\d+' "$work/lobbyd.out")
    [[ -n $port ]] && break
    sleep 0.1
done
[[ -n $port ]] || { echo "FAIL: the lobby service did not start"; cat "$work/lobbyd.out"; exit 1; }

side() {
    local name=$1 test=$2
    mkdir -p "$work/$name"
    VORBUND_E2E_DIR=$work VORBUND_E2E_LOBBY=$port VORBUND_DATA_DIR=$work/$name VORBUND_PROFILE=$name \
        timeout 280 "$tests" --gtest_also_run_disabled_tests --gtest_filter="OnlineRoomEndToEnd.$test" \
        >"$work/$name/out" 2>&1
}
side host DISABLED_HostOpensARoomAndStartsIt &
host_pid=$!
pids+=($host_pid)
side guest DISABLED_GuestJoinsByTheTypedCode &
guest_pid=$!
pids+=($guest_pid)
wait $guest_pid
guest_status=$?
wait $host_pid
host_status=$?

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
for name in host guest; do
    if grep -qE 'AddressSanitizer|LeakSanitizer|runtime error:' "$work/$name/out"; then fail "$name: sanitizer report"; fi
done
[[ $host_status -eq 0 ]] || fail "the host ended with $host_status"
[[ $guest_status -eq 0 ]] || fail "the guest ended with $guest_status"
grep -qE '^E2E host room [0-9]{6}$' "$work/host/out" || fail "the host showed no room code"
grep -q '^E2E host seat 1 Orange player$' "$work/host/out" || fail "the host never saw the guest in the Orange seat"
grep -q '^E2E guest seat 1 Orange$' "$work/guest/out" || fail "the guest did not sit in the Orange seat"
grep -q '^E2E guest ready$' "$work/guest/out" || fail "the guest never got ready"
host_goal=$(grep -oP '^E2E host goal \K.*' "$work/host/out")
guest_goal=$(grep -oP '^E2E guest goal \K.*' "$work/guest/out")
[[ -n $host_goal ]] || fail "no goal on the host"
[[ "$host_goal" == "$guest_goal" ]] || fail "the goals differ: host [$host_goal], guest [$guest_goal]"
if [[ $failures -gt 0 ]]; then
    for name in host guest; do
        echo "--- $name"
        grep -v " tick " "$work/$name/out" | tail -80
    done
    exit 1
fi
grep -h '^E2E' "$work/host/out" "$work/guest/out"
