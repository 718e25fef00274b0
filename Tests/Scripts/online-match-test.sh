#!/usr/bin/env bash
# Two real game processes play online over loopback, headless, bots in the human seats: a host that
# starts as soon as its guest sits, a match of one second so that the first goal (in overtime) ends it,
# and a guest that joins by address. Both must see the same goals in the same order and end cleanly.
# Once as 1v1, once as a 2v2 room, which the guest (started in the 1v1 arena) has to load first.
# Usage: online-match-test.sh path/to/vorbund [more guest options, such as -netping 300 -netloss 0.1]
set -uo pipefail
game=$1
shift
guest_args=("$@")
work=$(mktemp -d)
host_pid=0
trap '[[ $host_pid -gt 0 ]] && kill $host_pid 2>/dev/null; rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# run_match DIR HOST-ARGS...: runs the host and the guest once; their logs go to DIR/host and DIR/guest.
run_match() {
    local dir=$1
    shift
    # The LAN port is fixed: another game on this machine may hold it for a while.
    for attempt in $(seq 10); do
        VORBUND_DATA_DIR=$dir/host timeout 200 "$game" -headless -nethost -netauto -netbot -netmatch 1 \
            -seconds 110 "$@" >"$dir/host/out" 2>&1 &
        host_pid=$!
        for _ in $(seq 300); do
            grep -q -e "NET host: room open" -e "COULD NOT OPEN PORT" "$dir/host/out" && break
            sleep 0.1
        done
        grep -q "COULD NOT OPEN PORT" "$dir/host/out" || break
        wait $host_pid
        echo "$name: port 7790 is taken (attempt $attempt), trying again"
        sleep 3
    done
    VORBUND_DATA_DIR=$dir/guest timeout 200 "$game" -headless -netjoin 127.0.0.1 -netbot -seconds 110 \
        "${guest_args[@]}" >"$dir/guest/out" 2>&1
    guest_status=$?
    wait $host_pid
    host_status=$?
    host_pid=0
}

# play NAME HOST-ARGS...: one match; the guest's seat is checked by its car's name.
play() {
    local name=$1 seat=$2 round
    shift 2
    local dir=$work/$name
    # Two bots can miss the goal for minutes now and then; that says nothing of the netcode, so such a
    # match is played again, up to three times.
    for round in 1 2 3; do
        rm -rf "$dir"
        mkdir -p "$dir/host" "$dir/guest"
        run_match "$dir" "$@"
        grep -q "no winner yet" "$dir/host/out" || break
        echo "$name: no goal in time (round $round)"
    done
    local before=$failures
    for side in host guest; do
        if grep -qE 'AddressSanitizer|LeakSanitizer|runtime error:' "$dir/$side/out"; then
            fail "$name $side: sanitizer report"
        fi
    done
    [[ $host_status -eq 0 ]] || fail "$name: host ended with $host_status"
    [[ $guest_status -eq 0 ]] || fail "$name: guest ended with $guest_status"
    grep -q "NET host: .* joins as $seat" "$dir/host/out" || fail "$name: the guest never sat in $seat"
    grep -q "NET guest: welcome, $seat" "$dir/guest/out" || fail "$name: the guest was never welcomed"
    grep -q "MATCH END" "$dir/host/out" || fail "$name: the host's match did not end"
    local host_end guest_end
    host_end=$(grep -o "MATCH END .*" "$dir/host/out")
    guest_end=$(grep -o "MATCH END .*" "$dir/guest/out")
    [[ "$host_end" == "$guest_end" ]] || fail "$name: the ends differ: host [$host_end], guest [$guest_end]"
    for side in host guest; do
        if grep -q "^\[Error\]" "$dir/$side/out"; then fail "$name $side: an error in the log"; fi
    done
    local host_goals guest_goals
    host_goals=$(grep -o "FLOW goal .*" "$dir/host/out")
    guest_goals=$(grep -o "FLOW goal .*" "$dir/guest/out")
    [[ -n $host_goals ]] || fail "$name: no goal on the host"
    [[ "$host_goals" == "$guest_goals" ]] || fail "$name: the goals differ: host [$host_goals], guest [$guest_goals]"
    if [[ $failures -gt $before ]]; then
        for side in host guest; do
            echo "--- $name $side"
            grep -v " tick " "$dir/$side/out" | tail -40
        done
    else
        echo "$name: host and guest saw [$host_goals]"
    fi
}

play 1v1 "slot 1 (Car_Orange)"
play 2v2 "slot 2 (Car_Orange)" -teams2
grep -q "NET guest: the room is 2v2, loading that arena" "$work/2v2/guest/out" || fail "2v2: the guest did not load the 2v2 arena"
[[ $failures -eq 0 ]]
