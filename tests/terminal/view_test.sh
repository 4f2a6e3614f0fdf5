#!/usr/bin/env bash
# selfview in a real pseudo-terminal: tmux runs it on a private server, and the test reads the
# pane the way a reader's eyes would. Needs no terminal of its own.
#   usage: view_test.sh path/to/selfview
set -euo pipefail

source "$(dirname "$0")/tmux.sh"
demo=$(dirname "$selfview")/docs/DEMO.EXE

# The built-in manual at 80x25: title row, first page, status row; Esc leaves the screen standing.
start_shell 25
run "$selfview"
if wait_for "$status_row"; then
    pane | head -1 | grep -q "$title_row" || fail "manual: no title row on row 0"
    pane | grep -q 'F1' || fail "manual: the first page does not mention the function keys"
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

# Keys typed while a print command hangs do not end the message that says it failed: it stays
# until a key comes after it is shown.
run "SELFVIEW_LPT1='sleep 30' SELFVIEW_PRINT_TIMEOUT=1 $selfview"
if wait_for "$status_row"; then
    tmux_ send-keys -t test t
    wait_for 'ENTER:' || fail "print: no prompt"
    tmux_ send-keys -t test -l LPT1
    tmux_ send-keys -t test Enter
    sleep 0.3
    tmux_ send-keys -t test x Down Space
    wait_for 'not written' || fail "print: no message after the print command was ended"
    sleep 0.5
    pane | grep -q 'not written' || fail "print: keys typed during the wait ended the message unseen"
    tmux_ send-keys -t test Space
    wait_for "$status_row" || fail "print: a key after the message did not go back to the page"
    tmux_ send-keys -t test Escape
    check_restored print
fi

# Ctrl-C during a line entry ends the program, and the terminal is still restored.
run "$selfview"
if wait_for "$status_row"; then
    tmux_ send-keys -t test f
    wait_for 'Enter string:' || fail "find: no prompt"
    tmux_ send-keys -t test C-c
    check_restored ctrl-c
fi

# An entry holds 63 characters; each one typed past that rings the terminal's bell.
run "$selfview"
if wait_for "$status_row"; then
    tmux_ set -g monitor-bell on
    tmux_ send-keys -t test f
    wait_for 'Enter string:' || fail "bell: no prompt"
    tmux_ send-keys -t test -l "$(printf 'x%.0s' {1..63})"
    wait_for 'Enter string: +x{63}$' || fail "bell: the 63 characters were not echoed"
    [[ $(tmux_ display -p -t test '#{window_bell_flag}') == 0 ]] || fail "bell: rang before the entry was full"
    tmux_ send-keys -t test y
    for _ in $(seq 50); do
        [[ $(tmux_ display -p -t test '#{window_bell_flag}') == 1 ]] && break
        sleep 0.1
    done
    [[ $(tmux_ display -p -t test '#{window_bell_flag}') == 1 ]] || fail "bell: a character past the entry's end did not ring"
    pane | grep -q 'Enter string: *x*y' && fail "bell: the character past the entry's end was echoed"
    tmux_ send-keys -t test Enter
    wait_for 'Esc=Quit' || fail "bell: the search did not end"
    tmux_ send-keys -t test Escape
    check_restored bell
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

# An image piped in is viewed, as a pager views what is piped into it: the keys come from the
# terminal all the same.
for n in $(seq 40); do printf 'line %d\r\n' "$n"; done >long.txt
"$selfview" make long.txt -o long.exe
run "cat long.exe | $selfview"
if wait_for '^line 23'; then
    pane | grep -q 'USE ARROW KEYS' || fail "piped: no title row"
    tmux_ send-keys -t test Down
    wait_for 'Row=0002,' || fail "piped: Down did not reach the viewer"
    tmux_ send-keys -t test q
    check_restored piped
else
    fail "piped: the piped image is not on screen"
fi

# The stored bytes would drive the terminal: asked for there, they are refused; text's default
# for a terminal is the plain text, its escape bytes shown as glyphs.
run "$selfview text --format stored hostile.exe"
{ wait_for 'pipe it' && wait_for '^EXIT=1'; } || fail "text: the stored bytes were not refused on a terminal"
run "$selfview text hostile.exe"
{ wait_for '^Before.*After' && wait_for '^EXIT=0'; } || fail "text: the plain text was not written to the terminal"
pane | grep -q 'HIJACKED' && [[ $(tmux_ display -p -t test '#{pane_title}') == "$title_before" ]] ||
    fail "text: the plain text drove the terminal"
# A terminal that cannot place the cursor is refused before it shows a jumble.
run "TERM=dumb $selfview"
{ wait_for 'cannot move the cursor' && wait_for '^EXIT=1'; } || fail "TERM=dumb: not refused"
# Without a controlling terminal (setsid) there is nowhere to read keys: refused with what to do.
# The pane may still show the EXIT=1 of the command before, so the message is waited for itself.
run "setsid -w $selfview long.exe 2>no-terminal.txt"
for _ in $(seq 100); do grep -q 'run it in a terminal' no-terminal.txt 2>/dev/null && break; sleep 0.1; done
{ wait_for '^EXIT=1' && grep -q 'run it in a terminal' no-terminal.txt; } ||
    fail "setsid: a missing terminal was not refused with what to do: $(cat no-terminal.txt)"
# An image cannot be typed: "-" with the terminal as standard input is refused, not waited for.
run "$selfview -"
{ wait_for 'not an image' && wait_for '^EXIT=1'; } || fail "stdin: a terminal was waited on as an image"

# Standard output not a terminal: the plain text, as a pager would pass it on; of an image piped
# in too. Nothing piped in (a terminal, /dev/null, no standard input at all) is the manual.
"$selfview" hostile.exe | grep -q '^line two$' || fail "pipe: no plain text when standard output is a pipe"
cat hostile.exe | "$selfview" | grep -q '^line two$' || fail "pipe: no plain text of the image piped in"
"$selfview" <hostile.exe | grep -q '^line two$' || fail "pipe: no plain text of the image redirected in"
"$selfview" </dev/null | grep -q 'its own viewer' || fail "pipe: /dev/null as standard input is not the manual"
"$selfview" <&- | grep -q 'its own viewer' || fail "pipe: a closed standard input is not the manual"
cmp -s <("$selfview" text hostile.exe) <(cat hostile.txt; printf '\x1a') || fail "pipe: text does not give the stored bytes"
"$selfview" text --format source hostile.exe | grep -q '^Before←]2;HIJACKED•' ||
    fail "pipe: text --format source does not give the source as glyphs"

finish
