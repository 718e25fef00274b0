#!/usr/bin/env bash
# The built game under awkward conditions, each run with a data folder of its own: junk arguments, odd
# files where its log and settings go, screenshots that cannot be written. Every run must end with the
# status it promises and without a sanitizer report.
# Usage: game-edges-test.sh path/to/vorbund path/to/README.md
set -uo pipefail
game=$1
readme=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    echo "--- stdout"; cat "$work/out"
    echo "--- stderr"; cat "$work/err"
    failures=$((failures + 1))
}

# run DATA ARGS...: runs the game; leaves status, and the output in $work/out and $work/err.
run() {
    local data=$1
    shift
    mkdir -p "$data"
    VORBUND_DATA_DIR=$data timeout 120 "$game" "$@" >"$work/out" 2>"$work/err"
    status=$?
    if grep -qE 'AddressSanitizer|LeakSanitizer|runtime error:' "$work/err"; then fail "sanitizer report: $*"; fi
    if [[ $status -eq 124 ]]; then fail "hung: $*"; fi
}
has() { grep -qF -- "$2" "$work/$1"; }
fresh() { mktemp -d "$work/data.XXXX"; }

# Usage text: three spellings, status 0, and every option it prints is in the README.
for help in -h -help --help; do
    run "$(fresh)" "$help"
    [[ $status -eq 0 ]] && has out "Usage: vorbund" && [[ ! -s $work/err ]] || fail "$help"
done
while IFS= read -r option; do
    grep -qF -- "$option" "$readme" || fail "README does not list '$option'"
done < <(sed -n 's/^  \(-[^ ].*[^ ]\)  \+[a-z].*$/\1/p' "$work/out")
[[ $(grep -c '^  -' "$work/out") -ge 6 ]] || fail "usage lists fewer options than the game takes"

# Unknown options and malformed values: status 2, the argument named, the usage after it.
run "$(fresh)" -headless -bogus
[[ $status -eq 2 ]] && has err "unknown option '-bogus'" && has err "Usage: vorbund" || fail "-bogus"
for value in 10abc 0x10 -1 0 inf nan 1e999; do
    run "$(fresh)" -headless -seconds "$value"
    [[ $status -eq 2 ]] && has err "-seconds" && has err "'$value'" || fail "-seconds $value"
done
run "$(fresh)" -headless -screenshot "$work/shot.png"
[[ $status -eq 2 ]] && has err "-headless" && has err "-screenshot" || fail "-headless -screenshot"
[[ ! -e $work/shot.png ]] || fail "a refused line still ran"

# Text from the settings file and from -extra reaches the console escaped, as it reaches the log.
data=$(fresh)
printf '{"\\u001b[31mkey": 5}' >"$data/prefs.json"
run "$data" -headless -seconds 1 -extra "mode=$(printf '\e]0;title\a')x"
[[ $status -eq 0 ]] || fail "escaping run ended with $status"
if grep -q $'\e' "$work/out" "$work/err"; then fail "a raw escape byte reached the console"; fi
has err '\x1b[31mkey' || fail "the settings key is not shown escaped"
has out 'LAUNCH mode=\x1b]0;title\x07x' || fail "the extra is not shown escaped"

# The previous run's log is kept; warnings from before the log opened are in it.
data=$(fresh)
run "$data" -headless -seconds 1
cp "$data/game.log" "$work/first.log"
env -u DISPLAY -u WAYLAND_DISPLAY VORBUND_DATA_DIR="$data" timeout 120 "$game" -seconds 1 >"$work/out" 2>"$work/err"
status=$?
[[ $status -eq 0 ]] || fail "run without a display ended with $status"
cmp -s "$work/first.log" "$data/game.prev.log" || fail "game.prev.log is not the first run's log"
grep -q 'RENDER no display' "$data/game.log" || fail "the warning from before the log opened is not in game.log"

# Only a regular file is the log: a pipe or a link is refused and the game plays on.
data=$(fresh)
mkfifo "$data/game.log"
run "$data" -headless -seconds 1
[[ $status -eq 0 && -p $data/game.log ]] && has err "LOG file failed" && has err "named pipe" || fail "pipe"
data=$(fresh)
echo "keep me" >"$work/target"
ln -s "$work/target" "$data/game.log"
run "$data" -headless -seconds 1
[[ $status -eq 0 && $(cat "$work/target") == "keep me" ]] && has err "symbolic link" || fail "symbolic link"

# A screenshot that cannot be written fails the run and says why.
if [[ -n ${DISPLAY:-} ]]; then
    run "$(fresh)" -seconds 1 -screenshot "$work/missing/shot.png"
    [[ $status -eq 1 ]] && has err "No such file or directory" || fail "screenshot into a missing folder"
    run "$(fresh)" -seconds 1 -screenshot "$work"
    [[ $status -eq 1 ]] && has err "Is a directory" || fail "screenshot onto a folder"
else
    echo "game-edges-test: no display, windowed screenshot checks skipped"
fi
env -u DISPLAY -u WAYLAND_DISPLAY VORBUND_DATA_DIR="$(fresh)" timeout 120 "$game" -screenshot "$work/shot.png" \
    >"$work/out" 2>"$work/err"
status=$?
[[ $status -eq 1 ]] && has err "no window" || fail "screenshot without a window"

if [[ $failures -ne 0 ]]; then
    echo "game-edges-test: $failures failed"
    exit 1
fi
echo "game-edges-test: ok"
