#!/usr/bin/env bash
# Any text straight to the screen, and the terminal's own character set and depth, in a real
# pseudo-terminal (tmux), read from the pane as a reader would read it.
#   usage: text_view_test.sh path/to/selfview
set -euo pipefail

readme=$(realpath "$(dirname "$0")/../../README.md")
source "$(dirname "$0")/tmux.sh"
demo=$(dirname "$selfview")/docs/DEMO.EXE

start_shell 25

# A text file is viewed as an image made in memory, its name on the title row; nothing is written.
cp "$readme" README.md
run "$selfview README.md"
if wait_for 'Row=0001,Col=001'; then
    pane | head -1 | grep -q 'README\.md' || fail "README: the title row does not name the file"
    pane | grep -q '^# selfview' || fail "README: its first line is not on screen"
    tmux_ send-keys -t test Escape
    check_restored readme
    [[ $(ls) == README.md ]] || fail "README: viewing it wrote a file: $(ls | tr '\n' ' ')"
else
    fail "README: not viewed"
fi

# Text piped in is viewed as a pager views it, tabs at their stops.
run "printf 'a\\tb\\n' | $selfview"
if wait_for '^a       b'; then
    pane | head -1 | grep -q 'standard input' || fail "piped text: the title row does not name standard input"
    tmux_ send-keys -t test Escape
    check_restored piped-text
else
    fail "piped text: not viewed"
fi

# text to the pane is the plain text, as the banner of every image promises.
run "$selfview text $demo"
{ wait_for '^EXIT=0$' && pane | grep -q 'Yours, the selfview demo'; } || fail "text: the plain text is not in the pane"

# Neither an image nor a text: one line, and the failure status.
printf '\177ELF\2\1\1\0\0\0code' >program.bin
run "$selfview program.bin"
if wait_for '^EXIT=1$'; then
    [[ $(pane | grep -c 'selfview: ') == 1 ]] || fail "binary: not one line"
    pane | grep -q 'program.bin: a binary file' || fail "binary: not named as binary"
else
    fail "binary: selfview did not fail"
fi

# Binary outputs are refused on a terminal, the web page too.
run "$selfview html $demo"
{ wait_for 'refusing to write a web page to a terminal' && wait_for '^EXIT=1$'; } || fail "html: not refused"

# Text typed at the terminal ends at the first Ctrl-D.
run "$selfview make - -o typed.exe"
sleep 0.3
tmux_ send-keys -t test "typed line" Enter
tmux_ send-keys -t test C-d
wait_for '^EXIT=0$' || fail "make -: one Ctrl-D did not end the text"
[[ -s typed.exe ]] || fail "make -: no image was written"

# A terminal without colours gets none, on leaving either.
sgr_colour=$'\e\\[([0-9;]*;)?(3[0-7]|4[0-7]|9[0-7]|10[0-7]|38;5;[0-9]+|48;5;[0-9]+)(;[0-9;]*)?m'
run "TERM=vt100 $selfview $demo"
if wait_for 'Esc=Quit,T=Write'; then
    tmux_ capture-pane -e -p -t test | grep -Eq "$sgr_colour" && fail "vt100: the screen has colours"
    tmux_ send-keys -t test Escape
    check_restored vt100
    tmux_ capture-pane -e -p -t test | grep -Eq "$sgr_colour" && fail "vt100: the last screen has colours"
else
    fail "vt100: not viewed"
fi

# A Latin-1 terminal gets Latin-1 and its line-drawing set: no UTF-8 at all, and the demo's
# double lines drawn (tmux marks line-drawing cells with SO and SI in a capture with -e).
mkdir -p "$work/locale"
if localedef -i en_US -f ISO-8859-1 "$work/locale/en_US.ISO-8859-1" 2>/dev/null ||
    [[ -d $work/locale/en_US.ISO-8859-1 ]]; then
    latin1="LOCPATH=$work/locale LANG=en_US.ISO-8859-1 LC_ALL=en_US.ISO-8859-1"
    [[ $(env $latin1 locale charmap 2>/dev/null) == ISO-8859-1 ]] || fail "latin1: the locale was not made"
    run "$latin1 $selfview $demo"
    if wait_for 'Esc=Quit,T=Write'; then
        tmux_ send-keys -t test F4
        wait_for 'A letter' || fail "latin1: F4 did not jump"
        pane | LC_ALL=C grep -q $'[\x80-\xff]' && fail "latin1: the pane holds UTF-8"
        tmux_ capture-pane -e -p -t test | grep -q $'\x0eq\\{20,\\}' || fail "latin1: the box lines are not drawn"
        tmux_ send-keys -t test Escape
        check_restored latin1
        pane | LC_ALL=C grep -q $'[\x80-\xff]' && fail "latin1: the last screen holds UTF-8"
    else
        fail "latin1: not viewed"
    fi
else
    echo "skipped the Latin-1 terminal: localedef cannot make en_US.ISO-8859-1 here"
fi

finish
