#!/usr/bin/env bash
# Output that cannot reach standard output is a failure of its own: one line, exit status 1,
# for the help as for every verb. /dev/full exists only in a mount namespace of its own with a
# tmpfs over /dev, so the machine's own /dev is never touched; without the rights for that the
# test is skipped.
#   usage: standard_output_test.sh path/to/selfview
set -euo pipefail

selfview=$(realpath "$1")
source "$(dirname "$0")/isolated_dev.sh" "$@"
work=/dev/work

printf '~1FA title\nsecond line\n' >doc.txt
"$selfview" make doc.txt -o doc.exe

# Each command line writes to standard output; into a full device it must fail in one line.
commands=(
    "--help"
    "--version"
    "make --help"
    "tour --help"
    "make doc.txt -o -"
    "text doc.exe"
    "text doc.exe --format source"
    "info doc.exe"
    "shot doc.exe --keys Down"
    "shot doc.exe --keys Down --format png"
    "tour doc.exe --keys Down"
    "html doc.exe"
    "html doc.exe --static"
    "doc.exe"
)
for command in "${commands[@]}"; do
    status=0
    # shellcheck disable=SC2086
    "$selfview" $command >/dev/full 2>err.txt || status=$?
    [[ $status == 1 ]] || fail "'$command' into /dev/full: exit status $status, not 1"
    [[ $(wc -l <err.txt) == 1 ]] || fail "'$command' into /dev/full: not one line on standard error: $(cat err.txt)"
    grep -q '^selfview: standard output: cannot write: No space left on device$' err.txt ||
        fail "'$command' into /dev/full: the line does not say what failed: $(cat err.txt)"
done

# A closed standard output: the help cannot go out, but a command that writes nothing there
# has nothing to fail at.
status=0
"$selfview" --help >&- 2>err.txt || status=$?
[[ $status == 1 ]] && grep -q '^selfview: standard output: cannot write: ' err.txt ||
    fail "--help into a closed standard output: exit status $status: $(cat err.txt)"
"$selfview" make doc.txt -o again.exe >&- || fail "make -o into a closed standard output failed"
cmp -s doc.exe again.exe || fail "make -o with standard output closed did not write the image"

if [[ $failures -ne 0 ]]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "all standard_output_test checks passed"
