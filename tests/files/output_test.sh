#!/usr/bin/env bash
# -o FILE against what may stand at FILE: a device, a FIFO, a socket, a folder, symbolic links,
# /dev/stdout. Everything happens in a mount namespace of its own with a tmpfs over /dev, so
# the machine's own /dev is never touched; without the rights for that the test is skipped.
#   usage: output_test.sh path/to/selfview
set -euo pipefail

selfview=$(realpath "$1")
source "$(dirname "$0")/isolated_dev.sh" "$@"
work=/dev/work

printf '~1FA title\nsecond line\n' >doc.txt
"$selfview" make doc.txt -o expected.exe
same_as_made() { cmp -s "$1" expected.exe; }

# A device stays the device it was.
"$selfview" make doc.txt -o /dev/null || fail "device: make failed"
[[ -c /dev/null ]] || fail "device: /dev/null is no longer a character device"
[[ $(stat -c %t:%T /dev/null) == 1:3 ]] || fail "device: /dev/null is another device now"
"$selfview" text expected.exe -o /dev/null || fail "device: text failed"
[[ -c /dev/null ]] || fail "device: text replaced /dev/null"

# A FIFO gets the bytes and stays a FIFO.
mkfifo fifo
# Bounded, as a writer that replaced the FIFO would leave the reader waiting for ever.
timeout 10 cat fifo >from-fifo &
reader=$!
"$selfview" make doc.txt -o fifo || fail "fifo: make failed"
wait "$reader" || true
[[ -p fifo ]] || fail "fifo: replaced by a regular file"
same_as_made from-fifo || fail "fifo: the reader did not get the image"

# A link is followed: its target is replaced, the link stays, the target keeps its mode.
printf 'old' >target.exe
chmod 640 target.exe
ln -s target.exe link.exe
"$selfview" make doc.txt -o link.exe || fail "link: make failed"
[[ -L link.exe && $(readlink link.exe) == target.exe ]] || fail "link: the link was replaced"
same_as_made target.exe || fail "link: the target does not hold the image"
[[ $(stat -c %a target.exe) == 640 ]] || fail "link: the target lost its mode ($(stat -c %a target.exe))"

# A chain of links, relative to the folder of each, into another folder.
mkdir sub
printf 'old' >sub/real.exe
ln -s real.exe sub/inner.exe
ln -s sub/inner.exe chain.exe
"$selfview" make doc.txt -o chain.exe || fail "chain: make failed"
[[ -L chain.exe && -L sub/inner.exe ]] || fail "chain: a link was replaced"
same_as_made sub/real.exe || fail "chain: the last target does not hold the image"

# A link to nothing yet: the file is made where it points.
ln -s sub/new.exe dangling.exe
"$selfview" make doc.txt -o dangling.exe || fail "dangling: make failed"
[[ -L dangling.exe ]] || fail "dangling: the link was replaced"
same_as_made sub/new.exe || fail "dangling: no image where the link points"

# /dev/stdout is whatever standard output is: a pipe, or a file the shell opened.
"$selfview" make doc.txt -o /dev/stdout | cat >from-pipe || fail "stdout pipe: make failed"
same_as_made from-pipe || fail "stdout pipe: the pipe did not get the image"
"$selfview" make doc.txt -o /dev/stdout >from-redirect || fail "stdout file: make failed"
same_as_made from-redirect || fail "stdout file: the file did not get the image"
{
    printf 'before'
    "$selfview" make doc.txt -o /dev/stdout || fail "stdout after output: make failed"
} >after-output
printf 'old' >appended
"$selfview" make doc.txt -o /dev/stdout >>appended || fail "stdout appended: make failed"
for added in after-output:before appended:old; do
    file=${added%:*}
    { printf '%s' "${added#*:}"; cat expected.exe; } | cmp -s - "$file" ||
        fail "$file: the image does not follow what the file held"
done
"$selfview" make doc.txt -o /dev/fd/1 >from-fd || fail "fd: make failed"
same_as_made from-fd || fail "fd: the file did not get the image"
[[ -L /dev/stdout ]] || fail "stdout: /dev/stdout was replaced"

# What cannot be written into is refused in one line and left as it was.
python3 -c 'import socket; socket.socket(socket.AF_UNIX).bind("sock")'
mkdir folder
ln -s loop-b loop-a
ln -s loop-a loop-b
for refused in sock folder loop-a; do
    if "$selfview" make doc.txt -o "$refused" 2>err; then
        fail "$refused: make succeeded"
    fi
    [[ $(wc -l <err) == 1 ]] && grep -q "^selfview: $refused: cannot write: " err ||
        fail "$refused: not one line naming it: $(cat err)"
done
[[ -S sock ]] || fail "socket: replaced"
[[ -d folder && -z $(ls folder) ]] || fail "folder: changed"
[[ -L loop-a && -L loop-b ]] || fail "loop: a link was replaced"

# Several images are never numbered after a device or standard output's file.
for i in $(seq 1 3000); do echo "line $i of a text too large for one image"; done >big.txt
for device in /dev/null /dev/stdout; do
    if "$selfview" make big.txt -o "$device" --split >/dev/null 2>err; then
        fail "split $device: make succeeded"
    fi
    [[ $(wc -l <err) == 1 ]] && grep -q "^selfview: $device: --split writes several images" err ||
        fail "split $device: not one line naming it: $(cat err)"
done
[[ -z $(find /dev -maxdepth 1 -name 'null-*' -o -maxdepth 1 -name 'stdout-*') ]] ||
    fail "split: parts were made in /dev: $(ls /dev)"

# Nothing was left behind beside any of them.
leftovers=$(find . /dev -maxdepth 2 -name '*.??????' | grep -v '^./expected' || true)
[[ -z $leftovers ]] || fail "temporary files left behind: $leftovers"

if ((failures > 0)); then
    echo "$failures failure(s)" >&2
    exit 1
fi
echo "all output cases passed"
