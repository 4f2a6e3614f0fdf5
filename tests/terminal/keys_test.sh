#!/usr/bin/env bash
# The keys a reader at a terminal brings besides the PC's: q, Q and Ctrl-C leave the viewer
# whatever the image's KeyTable holds (it may have no Esc), and q is typed as itself in an entry;
# the mouse wheel scrolls.
#   usage: keys_test.sh path/to/selfview
set -euo pipefail

source "$(dirname "$0")/tmux.sh"

# An image whose KeyTable has X where Esc should be: Esc does nothing in it.
printf 'One line\r\nand another\r\n' >doc.txt
"$selfview" make doc.txt -o doc.exe
esc=$(LC_ALL=C grep -obUaP '\x4b\x4d\x47\x4f\x01\x49\x51\x50\x48\x14\x21\x2e' doc.exe | cut -d: -f1)
[[ -n $esc ]] || { echo "no standard KeyTable in doc.exe"; exit 1; }
cp doc.exe noesc.exe
printf '\x2d' | dd of=noesc.exe bs=1 seek=$((esc + 4)) conv=notrunc status=none

start_shell 25
run "$selfview noesc.exe"
if wait_for '^One line'; then
    tmux_ send-keys -t test Escape
    sleep 0.3
    pane | grep -q '^EXIT=' && fail "no Esc: Esc left although the KeyTable has none"
    tmux_ send-keys -t test q
    check_restored no-esc
else
    fail "no Esc: the document is not on screen"
fi

# q and Ctrl-C in an entry: q is typed, Ctrl-C ends the program there as it does on DOS.
run "$selfview doc.exe"
if wait_for '^One line'; then
    tmux_ send-keys -t test f
    wait_for 'Enter string:' || fail "entry: no prompt"
    tmux_ send-keys -t test q Q
    wait_for 'Enter string: +qQ' || fail "entry: q and Q were not typed as themselves"
    tmux_ send-keys -t test C-c
    check_restored entry
fi

# At the command prompt each of these leaves, and the last screen stays standing.
for key in q Q C-c; do
    run "$selfview doc.exe"
    if wait_for '^One line'; then
        tmux_ send-keys -t test "$key"
        wait_for '^EXIT=' && { pane | grep -q '^and another' || fail "$key: the last screen did not stay"; }
        check_restored "$key"
    else
        fail "$key: the document is not on screen"
    fi
done

# The mouse wheel scrolls three lines a notch. tmux passes the terminal's report on as it came:
# ESC [ M, then the button (32 + 64 up, 32 + 65 down) and the cell, each as a byte.
wheel() { tmux_ send-keys -t test -H 1b 5b 4d "$1" 30 30; }
run "$selfview"
if wait_for "$status_row"; then
    wheel 61
    wait_for 'Row=0004,' || fail "wheel: one notch down did not scroll three lines"
    wheel 61
    wheel 61
    wait_for 'Row=0010,' || fail "wheel: three notches down did not scroll nine lines"
    wheel 60
    wait_for 'Row=0007,' || fail "wheel: one notch up did not scroll three lines back"
    tmux_ send-keys -t test Escape
    check_restored wheel
else
    fail "wheel: no status row on screen"
fi

finish
