#!/usr/bin/env bash
# Where the screen sits in a terminal larger than 80x25: in the middle, the area around it in the
# terminal's own colours, and it stays in the middle when the window is resized; --no-center
# keeps it at the top left.
#   usage: placement_test.sh path/to/selfview
set -euo pipefail

source "$(dirname "$0")/tmux.sh"

# The pane's row `n` (from 0), with its colours as escape sequences.
row_with_colours() { tmux_ capture-pane -e -p -t test | sed -n "$(($1 + 1))p"; }
# Where the screen's top left corner is on the pane, found by the title row: "row column".
title_at() {
    pane | awk -v title="$title_row" '{ at = index($0, "SELFVIEW DOCUMENT"); if (at && index($0, title)) { print NR - 1, at - 5; exit } }'
}

start_shell 31 100
run "$selfview"
if wait_for "${status_row#^}"; then
    [[ $(title_at) == "3 10" ]] || fail "centred: the title row is at '$(title_at)', not at row 3, column 10"
    pane | grep -q "^ \{10\}Esc=Quit" || fail "centred: the status row is not 10 columns in"
    # Above the screen and beside it, the terminal's own colours: no colour is set there.
    [[ $(row_with_colours 0) == "" ]] || fail "centred: the row above the screen has colours: $(row_with_colours 0 | cat -v)"
    [[ $(row_with_colours 3) == "          "$'\e['* ]] || fail "centred: the left margin has colours: $(row_with_colours 3 | cat -v)"
    # Larger still: the screen moves to the new middle.
    tmux_ resize-window -t test -x 120 -y 35
    for _ in $(seq 50); do [[ $(title_at) == "5 20" ]] && break; sleep 0.1; done
    [[ $(title_at) == "5 20" ]] || fail "resize: the title row is at '$(title_at)', not at row 5, column 20"
    tmux_ send-keys -t test Escape
    check_restored centred
else
    fail "centred: no status row on screen"
fi

start_shell 31 100
run "$selfview --no-center"
if wait_for "${status_row#^}"; then
    [[ $(title_at) == "0 0" ]] || fail "--no-center: the title row is at '$(title_at)', not at the top left"
    tmux_ send-keys -t test Escape
    check_restored no-center
else
    fail "--no-center: no status row on screen"
fi

finish
