#!/usr/bin/env bash
# Signals from outside: a stop signal ends the viewer with 128+N, a crash signal still leaves the
# terminal as the shell had it, and a terminal that goes away ends the viewer instead of leaving
# it to spin.
#   usage: signals_test.sh path/to/selfview
set -euo pipefail

source "$(dirname "$0")/tmux.sh"

# The stop signals end the viewer, and the crash signals kill it after the terminal is restored;
# the shell reads either as 128+N. An interactive bash mends the terminal's modes itself after a
# job dies of a signal, so sh runs the viewer and reads the modes before bash takes over again.
cat >after.sh <<'SCRIPT'
"$1"
status=$?
echo "MODES=$(stty -a | tr ' ' '\n' | grep -cxE 'icanon|echo|isig')"
exit $status
SCRIPT
start_shell 25
for signal in TERM HUP INT QUIT SEGV BUS ABRT FPE; do
    run "sh after.sh $selfview"
    if ! wait_for "$status_row"; then
        fail "SIG$signal: no status row on screen"
        continue
    fi
    pid=$(running_pid) || { fail "SIG$signal: selfview is not running"; continue; }
    kill -s "$signal" "$pid"
    wait_for '^MODES=3$' || fail "SIG$signal: the terminal's modes were not restored (icanon, isig, echo)"
    check_restored "SIG$signal" $((128 + $(kill -l "$signal")))
done

finish
