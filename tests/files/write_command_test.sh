#!/usr/bin/env bash
# The write command of shot and tour onto names that stand for a descriptor: /dev/stdout,
# /dev/stderr, /dev/fd/N, /proc/self/fd/N. The file behind the descriptor is added to, never
# replaced, and a deleted one leaves no file named after it. Everything happens in a mount
# namespace with a tmpfs over /dev; without the rights for that the test is skipped.
#   usage: write_command_test.sh path/to/selfview
set -euo pipefail

selfview=$(realpath "$1")
source "$(dirname "$0")/isolated_dev.sh" "$@"
work=/dev/work

printf '~1FA title\nsecond line\n' >doc.txt
"$selfview" make doc.txt -o doc.exe
"$selfview" text doc.exe -o stored.txt
old='a log that was there before'

# name | stream the shell appends to | tool
cases=(
    "/dev/stdout|1|shot"
    "/dev/fd/1|1|shot"
    "/proc/self/fd/1|1|shot"
    "/dev/stderr|2|shot"
    "/proc/self/fd/2|2|shot"
    "/dev/stdout|1|tour"
)
for entry in "${cases[@]}"; do
    IFS='|' read -r name stream tool <<<"$entry"
    printf '%s' "$old" >log.txt
    output=()
    [[ $tool == tour ]] && output=(-o anim.gif)
    if [[ $stream == 1 ]]; then
        "$selfview" "$tool" doc.exe "${output[@]}" --keys "T \"$name\" Enter" >>log.txt 2>err.txt ||
            fail "$tool $name: failed: $(cat err.txt)"
    else
        "$selfview" "$tool" doc.exe "${output[@]}" --keys "T \"$name\" Enter" >/dev/null 2>>log.txt ||
            fail "$tool $name: failed"
    fi
    { printf '%s' "$old"; cat stored.txt; } | cmp -s - <(head -c $((${#old} + $(stat -c %s stored.txt))) log.txt) ||
        fail "$tool $name: the log does not hold what it held and then the document"
done

# Emptied by the shell ("> FILE"), standard output gets the document and then the screen after it.
"$selfview" shot doc.exe --keys 'T "/dev/stdout" Enter' >log.txt || fail "stdout emptied: shot failed"
cmp -s stored.txt <(head -c "$(stat -c %s stored.txt)" log.txt) || fail "stdout emptied: the document is not first"
(($(stat -c %s log.txt) > $(stat -c %s stored.txt))) || fail "stdout emptied: the screen is not after the document"

# Standard input from a file is read, never written.
printf '%s' "$old" >input.txt
"$selfview" shot doc.exe --keys 'T "/dev/fd/0" Enter' <input.txt >screen.txt || fail "stdin: shot failed"
[[ $(cat input.txt) == "$old" ]] || fail "stdin: the file behind standard input was written"
grep -q "The document was not written: access denied" screen.txt || fail "stdin: not refused: $(cat screen.txt)"

# A descriptor on a deleted file: the document goes into it, and no "gone.txt (deleted)" appears.
exec 3>gone.txt
rm gone.txt
"$selfview" shot doc.exe --keys 'T "/proc/self/fd/3" Enter' >/dev/null || fail "deleted: shot failed"
cmp -s stored.txt /proc/$$/fd/3 || fail "deleted: the file behind the descriptor does not hold the document"
exec 3>&-
leftovers=$(find . -name '*deleted*')
[[ -z $leftovers ]] || fail "deleted: a stray file was made: $leftovers"

if ((failures > 0)); then
    echo "$failures failure(s)" >&2
    exit 1
fi
echo "all write command cases passed"
