# Sourced at the top of the tests that write onto devices and descriptors: runs the test again in
# a mount namespace of its own with a tmpfs over /dev, so the machine's own /dev is never touched
# (skipped, exit 77, without the rights for that); makes /dev/null, /dev/full, /dev/fd,
# /dev/stdout and /dev/stderr there, and the work folder /dev/work the current folder; and gives
# the test `fail` and its count of `failures`.
#   usage: source "$(dirname "$0")/isolated_dev.sh" "$@"
if [[ -z ${SELFVIEW_ISOLATED_DEV:-} ]]; then
    if ! unshare -m --propagation private true 2>/dev/null; then
        echo "skipped: cannot make a mount namespace (needs root)"
        exit 77
    fi
    exec unshare -m --propagation private env SELFVIEW_ISOLATED_DEV=1 bash "$0" "$@"
fi

mount -t tmpfs -o mode=755 tmpfs /dev
mknod -m 666 /dev/null c 1 3
mknod -m 666 /dev/full c 1 7
ln -s /proc/self/fd /dev/fd
ln -s /proc/self/fd/1 /dev/stdout
ln -s /proc/self/fd/2 /dev/stderr
mkdir /dev/work
cd /dev/work

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
