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
# The stop signals, then every other signal whose default action ends the process: the crash
# signals and those a program is merely not expected to get (a stray kill, a timer, a closed
# pipe, the real-time ones).
for signal in TERM HUP INT QUIT SEGV BUS ABRT FPE ILL TRAP SYS XCPU XFSZ USR1 USR2 ALRM VTALRM PROF PIPE IO \
    PWR STKFLT RTMIN RTMAX; do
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

# A stop, by the Ctrl-Z key, by a stop signal from outside or by one that cannot be caught, gives
# the shell its terminal; fg brings the whole screen back, drawn again, and the keys work on.
for stop in key TSTP STOP; do
    run "$selfview"
    wait_for "$status_row" || { fail "$stop: no status row on screen"; continue; }
    pid=$(running_pid) || { fail "$stop: selfview is not running"; continue; }
    case $stop in
    key) tmux_ send-keys -t test C-z ;;
    *) kill -s "$stop" "$pid" ;;
    esac
    wait_for 'Stopped' || fail "$stop: selfview did not stop"
    if [[ $stop != STOP ]]; then
        [[ $(tmux_ display -p -t test '#{alternate_on}') == 0 ]] || fail "$stop: the alternate screen is still on while stopped"
    fi
    tmux_ send-keys -t test "clear; fg; echo EXIT=\$?" Enter
    wait_for "$title_row" || fail "$stop: the title row did not come back after fg"
    wait_for "$status_row" || fail "$stop: the status row did not come back after fg"
    tmux_ send-keys -t test Down
    wait_for 'Row=0002' || fail "$stop: a key after fg did not move the view"
    tmux_ send-keys -t test Escape
    check_restored "$stop"
done

# A terminal that goes away while no signal reaches the viewer, as when its shell was killed
# first: here the viewer is a job of a shell that left it in the background, ignoring hangups
# and terminal stops. Each key read then comes back empty at once, and the viewer must take that
# as the end of its input instead of spinning on it.
cat >orphan.sh <<'SCRIPT'
trap '' HUP TTOU TTIN
set -m
"$1" &
echo $! >viewer.pid
wait $!
echo "VIEWER=$?" >viewer.status
SCRIPT
TERM=xterm SHELL=/bin/sh script -qfec "bash orphan.sh $selfview" /dev/null >typescript </dev/null 2>&1 &
terminal=$!
for _ in $(seq 100); do grep -q 'Esc=Quit' typescript && break; sleep 0.1; done
if grep -q 'Esc=Quit' typescript && [[ -s viewer.pid ]]; then
    viewer=$(cat viewer.pid)
    kill -KILL "$terminal"
    for _ in $(seq 50); do kill -0 "$viewer" 2>/dev/null || break; sleep 0.1; done
    if kill -0 "$viewer" 2>/dev/null; then
        fail "orphan: selfview still runs 5 s after its terminal went away ($(ps -o pcpu= -p "$viewer")% CPU)"
        kill -KILL "$viewer"
    else
        for _ in $(seq 20); do [[ -s viewer.status ]] && break; sleep 0.1; done
        grep -q '^VIEWER=0$' viewer.status || fail "orphan: selfview did not end as at the end of its keys ($(cat viewer.status))"
    fi
else
    fail "orphan: selfview did not start on the terminal of script"
    kill -KILL "$terminal" 2>/dev/null || true
fi
wait "$terminal" 2>/dev/null || true

finish
