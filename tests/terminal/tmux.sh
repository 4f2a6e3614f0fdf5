# Shared by the terminal tests: selfview in a real pseudo-terminal that tmux runs on a private
# server, read the way a reader's eyes would read the pane. Source it with the selfview binary
# as $1; it leaves the test in a scratch folder that goes away at the end.

selfview=$(realpath "$1")
command -v tmux >/dev/null || { echo "tmux is not installed"; exit 1; }

export LANG=C.UTF-8 LC_ALL=C.UTF-8
# Each shell gets a server of its own: a server that is just ending cannot take a new session.
shells=0
socket() { echo "selfview-test-$$-$shells"; }
work=$(mktemp -d)
tmux_() { tmux -u -L "$(socket)" -f /dev/null "$@"; }
# A shell that is just ending may still write into the folder; try again rather than fail.
cleanup() {
    tmux_ kill-server 2>/dev/null || true
    rm -rf "$work" 2>/dev/null || { sleep 0.5; rm -rf "$work" 2>/dev/null || true; }
}
trap cleanup EXIT
cd "$work"

failures=0
fail() { echo "FAIL: $*"; echo "--- pane:"; tmux_ capture-pane -p -t test || true; echo "---"; failures=$((failures + 1)); }
pane() { tmux_ capture-pane -p -t test; }

# Polls the pane until the extended regular expression matches, for up to 10 seconds.
wait_for() {
    local pattern=$1
    for _ in $(seq 100); do
        if pane | grep -Eq -- "$pattern"; then return 0; fi
        sleep 0.1
    done
    return 1
}

# A fresh shell at the given size, with a prompt we can recognise.
start_shell() {
    local rows=$1 columns=${2:-80}
    tmux_ kill-server 2>/dev/null || true
    shells=$((shells + 1))
    tmux_ new-session -d -s test -x "$columns" -y "$rows" "env -i PATH=$PATH HOME=$work HISTFILE=/dev/null TERM=tmux-256color LANG=C.UTF-8 bash --norc --noprofile"
    tmux_ set -g status off
    tmux_ resize-window -t test -x "$columns" -y "$rows"
    tmux_ send-keys -t test "PS1='READY\$ '; stty -ixon; clear" Enter
    wait_for '^READY\$' || fail "the shell did not start"
}

# Runs a command line in the pane; its exit status shows as EXIT=n when it ends.
run() { tmux_ send-keys -t test "clear; $1; echo EXIT=\$?" Enter; }

# The process id of the selfview that runs in the pane, once it has started.
running_pid() {
    local shell pid
    shell=$(tmux_ display -p -t test '#{pane_pid}')
    for _ in $(seq 100); do
        pid=$(ps -o pid=,comm= -s "$shell" | awk '$2 == "selfview" { print $1; exit }')
        [[ -n $pid ]] && { echo "$pid"; return 0; }
        sleep 0.1
    done
    return 1
}

# After the viewer has ended with `status` (0 unless given): the shell is back, the terminal is
# cooked and echoing again, and the alternate screen and the mouse reports are off.
check_restored() {
    local what=$1 status=${2:-0}
    wait_for "^EXIT=$status\$" || { fail "$what: selfview did not end with status $status"; return; }
    [[ $(tmux_ display -p -t test '#{alternate_on}') == 0 ]] || fail "$what: the alternate screen is still on"
    [[ $(tmux_ display -p -t test '#{mouse_any_flag}') == 0 ]] || fail "$what: the mouse is still reported"
    tmux_ send-keys -t test "echo COOKED=\$(stty -a | tr ' ' '\n' | grep -cxE 'icanon|echo|isig')" Enter
    wait_for '^COOKED=3$' || fail "$what: the terminal was not restored (icanon, isig, echo)"
    tmux_ send-keys -t test "echo typed-after-$what" Enter
    wait_for '^typed-after-'"$what"'$' || fail "$what: a command typed afterwards did not run"
}

status_row='^Esc=Quit,T=Write,F=Find,C=Cont,Keys=↑,↓,→,←,PgUp,PgDn,Home,End,Row=0001,Col=001'
title_row='USE ARROW KEYS TO SCROLL TEXT'

# The closing line of every terminal test.
finish() {
    if [[ $failures -ne 0 ]]; then
        echo "$failures check(s) failed"
        exit 1
    fi
    echo "all $(basename "$0" .sh) checks passed"
}
