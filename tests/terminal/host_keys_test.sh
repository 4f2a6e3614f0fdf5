#!/usr/bin/env bash
# The host's own keys at a terminal: each leaves the screen that its PC key gives (the screen
# shot takes after the PC keys), an image's own binding of one of them wins, / starts the find
# and writes no file, h shows the help and any key puts the screen back exactly, Ctrl-L draws
# everything again, Ctrl-Z is a character in an entry and a stop at a command wait.
#   usage: host_keys_test.sh path/to/selfview
set -euo pipefail

source "$(dirname "$0")/tmux.sh"

for i in $(seq 1 100); do
    case $i in
        40) echo "Line $i with the needle" ;;
        60) echo "~#2Line $i, bookmark two" ;;
        *) echo "Line $i" ;;
    esac
done >doc.txt
"$selfview" make doc.txt -o doc.exe
mkdir files

# The pane and shot's text without the blanks that end a row, which capture-pane leaves out.
trimmed() { sed 's/ *$//'; }
same_as_shot() {
    local what=$1 keys=$2
    "$selfview" shot "$where/$3" --keys "$keys" | trimmed >expected.txt
    for _ in $(seq 50); do
        pane | trimmed >shown.txt
        cmp -s shown.txt expected.txt && return 0
        sleep 0.1
    done
    fail "$what: the screen is not the one shot shows after \"$keys\""
    diff shown.txt expected.txt | head -6 || true
}
where=$PWD

start_shell 25
tmux_ send-keys -t test "cd files" Enter

# Each key of the host's table, pressed in turn, against the PC keys it stands in for; the
# right-hand column is the whole PC key script up to that key.
run "$selfview ../doc.exe"
if wait_for "$status_row"; then
    pc=""
    while read -r host stands; do
        pc="$pc $stands"
        tmux_ send-keys -t test "$host"
        same_as_shot "$host" "$pc" doc.exe
    done <<'KEYS'
Space PgDn
Space PgDn
b PgUp
j Down
Enter Down
k Up
G End
g Home
> End
< Home
d Down*11
d Down*11
u Up*11
M-2 F2
M-0 F10
KEYS
    tmux_ send-keys -t test Escape
    check_restored table
else
    fail "table: the document is not on screen"
fi

# / and n find as F and C do, and nothing is written, whatever is typed after /.
run "$selfview ../doc.exe"
if wait_for "$status_row"; then
    tmux_ send-keys -t test / needle Enter
    same_as_shot "/needle Enter" 'F "needle" Enter' doc.exe
    tmux_ send-keys -t test PgUp n
    same_as_shot "n" 'F "needle" Enter PgUp C' doc.exe
    tmux_ send-keys -t test /
    wait_for 'Enter string:' || fail "/: no find entry"
    tmux_ send-keys -t test test Enter
    tmux_ send-keys -t test Escape
    check_restored find
    [[ -z $(ls -A files) ]] || fail "/: a file was written: $(ls -A files)"
else
    fail "find: the document is not on screen"
fi

# An image whose KeyTable gives Home the scan code of Space (39h): Space is Home there, not PgDn.
table=$(LC_ALL=C grep -obUaP '\x4b\x4d\x47\x4f\x01\x49\x51\x50\x48\x14\x21\x2e' doc.exe | cut -d: -f1)
cp doc.exe bound.exe
printf '\x39' | dd of=bound.exe bs=1 seek=$((table + 2)) conv=notrunc status=none
run "$selfview ../bound.exe"
if wait_for "$status_row"; then
    tmux_ send-keys -t test PgDn
    wait_for 'Row=0023,' || fail "bound: PgDn did not page down"
    tmux_ send-keys -t test Space
    wait_for 'Row=0001,' || fail "bound: Space did not do what the image's KeyTable binds it to (Home)"
    tmux_ send-keys -t test Escape
    check_restored bound
else
    fail "bound: the document is not on screen"
fi

# h shows the help screen; any key puts back the screen exactly, cursor and all.
run "$selfview ../doc.exe"
if wait_for "$status_row"; then
    tmux_ send-keys -t test PgDn Down
    wait_for 'Row=0024,' || fail "help: PgDn Down did not move"
    before=$(tmux_ capture-pane -p -e -t test; tmux_ display -p -t test '#{cursor_x},#{cursor_y}')
    for key in h '?'; do
        tmux_ send-keys -t test "$key"
        wait_for 'Any key returns to the document' || fail "$key: no help screen"
        pane | grep -q "This document's keys" || fail "$key: the help lists no keys of the document"
        pane | grep -Eq '^ F +find a string +Alt\+1\.\.Alt\+0 +as F1\.\.F10' ||
            fail "$key: the help lacks the document's F or the host's Alt+1..Alt+0"
        tmux_ send-keys -t test x
        wait_for 'Row=0024,' || fail "$key: the help did not go away"
        sleep 0.2
        after=$(tmux_ capture-pane -p -e -t test; tmux_ display -p -t test '#{cursor_x},#{cursor_y}')
        [[ $after == "$before" ]] || fail "$key: the screen after the help is not the one before it"
    done
    # Ctrl-L sends every cell again: what something else wrote over the screen goes.
    printf '\033[5;1HGARBAGE WRITTEN OVER THE SCREEN' >"$(tmux_ display -p -t test '#{pane_tty}')"
    wait_for 'GARBAGE' || fail "Ctrl-L: the garbage did not reach the pane"
    tmux_ send-keys -t test C-l
    sleep 0.3
    pane | grep -q GARBAGE && fail "Ctrl-L: the screen was not drawn again"
    after=$(tmux_ capture-pane -p -e -t test; tmux_ display -p -t test '#{cursor_x},#{cursor_y}')
    [[ $after == "$before" ]] || fail "Ctrl-L: the screen drawn again is not the document's"
    tmux_ send-keys -t test Escape
    check_restored help
else
    fail "help: the document is not on screen"
fi

# Ctrl-Z in an entry is the character 1Ah (shown as its glyph), and the viewer runs on; a window
# too small while the entry is open does not promise that Esc leaves.
run "$selfview ../doc.exe"
if wait_for "$status_row"; then
    tmux_ send-keys -t test f a C-z b
    wait_for 'Enter string: +a→b' || fail "Ctrl-Z in an entry: not taken as the character 1Ah"
    tmux_ resize-window -t test -x 60 -y 20
    wait_for 'at least 80x24' || fail "entry: no notice in a 60x20 window"
    pane | grep -q 'Esc' && fail "entry: the notice promises Esc while the entry is open"
    pane | grep -q 'to go on' || fail "entry: the notice does not say what to do"
    tmux_ resize-window -t test -x 80 -y 25
    wait_for 'Enter string: +a→b' || fail "entry: not drawn again after the window grew"
    tmux_ send-keys -t test Enter
    wait_for "$status_row" || fail "entry: the entry did not end"
    # At a command wait Ctrl-Z stops the viewer, and fg brings it back drawn again.
    tmux_ send-keys -t test C-z
    wait_for 'Stopped' || fail "Ctrl-Z at a command wait: the viewer did not stop"
    tmux_ send-keys -t test "fg; echo EXIT=\$?" Enter
    wait_for "$status_row" || fail "fg: the viewer did not come back"
    tmux_ send-keys -t test Escape
    check_restored ctrl-z
else
    fail "Ctrl-Z: the document is not on screen"
fi

finish
