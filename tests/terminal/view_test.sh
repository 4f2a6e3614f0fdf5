#!/usr/bin/env bash
# selfview in a real pseudo-terminal: tmux runs it on a private server, and the test reads the
# pane the way a reader's eyes would. Needs no terminal of its own.
#   usage: view_test.sh path/to/selfview
set -euo pipefail

selfview=$(realpath "$1")
demo=$(dirname "$selfview")/docs/DEMO.EXE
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
    local rows=$1
    tmux_ kill-server 2>/dev/null || true
    shells=$((shells + 1))
    tmux_ new-session -d -s test -x 80 -y "$rows" "env -i PATH=$PATH HOME=$work HISTFILE=/dev/null TERM=tmux-256color LANG=C.UTF-8 bash --norc --noprofile"
    tmux_ set -g status off
    tmux_ resize-window -t test -x 80 -y "$rows"
    tmux_ send-keys -t test "PS1='READY\$ '; stty -ixon; clear" Enter
    wait_for '^READY\$' || fail "the shell did not start"
}

# Runs a command line in the pane; its exit status shows as EXIT=n when it ends.
run() { tmux_ send-keys -t test "clear; $1; echo EXIT=\$?" Enter; }

# After the viewer has ended: the shell is back, and the terminal is cooked and echoing again.
check_restored() {
    local what=$1
    wait_for '^EXIT=0' || { fail "$what: selfview did not end with status 0"; return; }
    tmux_ send-keys -t test "echo COOKED=\$(stty -a | tr ' ' '\n' | grep -cxE 'icanon|echo|isig')" Enter
    wait_for '^COOKED=3$' || fail "$what: the terminal was not restored (icanon, isig, echo)"
    tmux_ send-keys -t test "echo typed-after-$what" Enter
    wait_for '^typed-after-'"$what"'$' || fail "$what: a command typed afterwards did not run"
}

status_row='^Esc=Quit,T=Write,F=Find,C=Cont,Keys=↑,↓,→,←,PgUp,PgDn,Home,End,Row=0001,Col=001'
title_row='USE ARROW KEYS TO SCROLL TEXT'

# The built-in manual at 80x25: title row, first page, status row; Esc leaves the screen standing.
start_shell 25
run "$selfview"
if wait_for "$status_row"; then
    pane | head -1 | grep -q "$title_row" || fail "manual: no title row on row 0"
    pane | grep -q 'F1' || fail "manual: the first page does not mention the function keys"
    # Ctrl-C while a command key is awaited is C (continue the find), not an interrupt.
    tmux_ send-keys -t test C-c
    sleep 0.3
    pane | grep -q 'Esc=Quit' || fail "manual: Ctrl-C while a command key was awaited ended the program"
    tmux_ send-keys -t test Home
    wait_for "$status_row" || fail "manual: Home did not come back to the first line"
    tmux_ send-keys -t test Escape
    check_restored manual
    pane | grep -q 'Esc=Quit' || fail "manual: the last screen did not stay visible after Esc"
else
    fail "manual: no status row on screen"
fi

# Alt+digit jumps like the function key: the row after the jump is not the first one any more.
run "$selfview"
if wait_for "$status_row"; then
    tmux_ send-keys -t test M-2
    wait_for 'Row=0*[2-9][0-9]*,Col=' || fail "manual: Alt+2 did not jump to bookmark 2"
    tmux_ send-keys -t test Escape
    check_restored bookmark
fi

# Ctrl-C during a line entry ends the program, and the terminal is still restored.
run "$selfview"
if wait_for "$status_row"; then
    tmux_ send-keys -t test f
    wait_for 'Enter string:' || fail "find: no prompt"
    tmux_ send-keys -t test C-c
    check_restored ctrl-c
fi

# One row short: everything but the title row.
start_shell 24
run "$selfview"
if wait_for "$status_row"; then
    pane | head -1 | grep -q "$title_row" && fail "80x24: the title row should be left out"
    [[ $(pane | grep -c '') -le 24 ]] || fail "80x24: more rows than the window has"
    # Too small, then big again: a notice, then the screen redrawn.
    tmux_ resize-window -t test -x 60 -y 20
    wait_for 'at least 80x24' || fail "resize: no notice in a 60x20 window"
    tmux_ resize-window -t test -x 80 -y 25
    wait_for "$status_row" && pane | head -1 | grep -q "$title_row" || fail "resize: not redrawn at 80x25"
    tmux_ send-keys -t test Escape
    check_restored small
else
    fail "80x24: no status row on screen"
fi

# The demo image, viewed from its file.
start_shell 25
if [[ -f $demo ]]; then
    run "$selfview $demo"
    wait_for "$status_row" || fail "demo: no status row on screen"
    tmux_ send-keys -t test Escape
    check_restored demo
else
    fail "demo: $demo was not built"
fi

# A document full of escape sequences must not reach the terminal as such: the pane's title
# stays, the screen is not cleared, and the bytes show as their glyphs.
printf 'Before\x1b]2;HIJACKED\x07 \x1b[2J\x1b[31mRed\x1b[0m \x1bc After\r\nline two\r\n' > hostile.txt
"$selfview" make hostile.txt -o hostile.exe --encoding cp437 2>/dev/null
title_before=$(tmux_ display -p -t test '#{pane_title}')
run "$selfview hostile.exe"
if wait_for '^Before←]2;HIJACKED• ←\[2J←\[31mRed←\[0m ←c After'; then
    [[ $(tmux_ display -p -t test '#{pane_title}') == "$title_before" ]] || fail "hostile: the pane title changed"
    pane | grep -q '^line two' || fail "hostile: the second line is missing"
    tmux_ send-keys -t test Escape
    check_restored hostile
else
    fail "hostile: the escape bytes were not shown as glyphs"
fi

# The stored bytes, text's default, would drive the terminal: refused there, given to a pipe.
run "$selfview text hostile.exe"
{ wait_for 'pipe it' && wait_for '^EXIT=1'; } || fail "text: the stored bytes were not refused on a terminal"
# A terminal that cannot place the cursor is refused before it shows a jumble.
run "TERM=dumb $selfview"
{ wait_for 'cannot move the cursor' && wait_for '^EXIT=1'; } || fail "TERM=dumb: not refused"
# An image cannot be typed: "-" with the terminal as standard input is refused, not waited for.
run "$selfview -"
{ wait_for 'not an image' && wait_for '^EXIT=1'; } || fail "stdin: a terminal was waited on as an image"

# Standard output not a terminal: the plain text, as a pager would pass it on.
"$selfview" hostile.exe | grep -q '^line two$' || fail "pipe: no plain text when standard output is a pipe"
cmp -s <("$selfview" text hostile.exe) <(cat hostile.txt; printf '\x1a') || fail "pipe: text does not give the stored bytes"
"$selfview" text --format source hostile.exe | grep -q '^Before←]2;HIJACKED•' ||
    fail "pipe: text --format source does not give the source as glyphs"

if [[ $failures -ne 0 ]]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "all terminal checks passed"
