#!/usr/bin/env python3
"""selfview and less -R side by side in one 80x25 pseudo-terminal, with a floor beside them.

Both read the same generated coloured document (about 50 KB): selfview as a document image,
less as the same text with ANSI colours. The floor is bench/floor.c, built here as a static
program: it opens the terminal, writes one coloured 80x25 frame and exits, so its start-up is
the least any viewer could take. Runs alternate between the programs; each run starts the
program, waits for its first frame, sends PgDn and Down a few times, reads the peak resident
memory (VmHWM), then quits (Esc for selfview, q for less). Prints medians and the ratio
selfview / less.

With valgrind installed (apt-get install valgrind) each program also runs once under callgrind,
its counters dumped after each step (callgrind_control -d), for the instructions of every step:
start to first frame, PgDn, Down, Up, quit and the whole run. A last run of each counts its
context switches while it waits 5 s for a key (its wake-ups while idle). The final table sets
these figures beside the goals.

    bench/pty_compare.py build/selfview [--runs 10] [--term xterm-256color] [--no-callgrind]

A time is "until the output went quiet": the last byte that arrived before the terminal had been
silent for --quiet-ms. Timings belong on a quiet machine; byte counts and instructions are exact.
"""

import argparse
import curses
import os
import pty
import select
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import termios
import fcntl
import shutil
import time

PC_TO_ANSI = [0, 4, 2, 6, 1, 5, 3, 7]
BOX = "\u2554\u2550\u2557\u2551\u255a\u255d"


def document_lines(target_bytes):
    """Lines of (attribute, text) pairs: coloured words, box rows and plain paragraphs."""
    words = "selfview shows the stored text of a document image exactly as DOS does".split()
    lines = []
    size = 0
    number = 0
    while size < target_bytes:
        number += 1
        if number % 10 == 0:
            pieces = [(0x1E, BOX[0] + BOX[1] * 60 + BOX[2])]
        elif number % 10 == 9:
            pieces = [(0x1E, BOX[4] + BOX[1] * 60 + BOX[5])]
        else:
            pieces = []
            for k in range(8):
                attribute = [0x07, 0x0F, 0x0A, 0x0C, 0x1F, 0x4E, 0x03, 0x70][(number + k) % 8]
                pieces.append((attribute, words[(number * 3 + k) % len(words)] + " "))
            pieces.append((0x07, "line %d" % number))
        lines.append(pieces)
        size += sum(len(text) + 3 for _, text in pieces) + 2
    return lines


def markup_text(lines):
    out = []
    for pieces in lines:
        out.append("".join("~%02X%s" % (attribute, text) for attribute, text in pieces))
    return "\n".join(out) + "\n"


def sgr(attribute):
    foreground = attribute & 0x0F
    background = attribute >> 4 & 7
    code = (90 if foreground & 8 else 30) + PC_TO_ANSI[foreground & 7]
    return "\x1b[0;%d;%dm" % (code, 40 + PC_TO_ANSI[background])


def ansi_text(lines):
    out = []
    for pieces in lines:
        out.append("".join(sgr(attribute) + text for attribute, text in pieces) + "\x1b[0m")
    return "\n".join(out) + "\n"


class PtyRun:
    """One program in a fresh 80x25 pseudo-terminal."""

    def __init__(self, argv, term, quiet_ms):
        self.quiet = quiet_ms / 1000.0
        self.pid, self.master = pty.fork()
        if self.pid == 0:
            os.environ["TERM"] = term
            os.environ["LANG"] = "C.UTF-8"
            os.environ["LESS"] = ""
            os.environ.pop("LESSOPEN", None)
            os.execvp(argv[0], argv)
        fcntl.ioctl(self.master, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        self.started = time.perf_counter()

    def settle(self, since):
        """Reads until the output has been quiet; bytes read and the time of the last one."""
        count = 0
        last = since
        while True:
            ready, _, _ = select.select([self.master], [], [], self.quiet)
            if not ready:
                return count, last - since
            try:
                data = os.read(self.master, 65536)
            except OSError:
                return count, last - since
            if not data:
                return count, last - since
            count += len(data)
            last = time.perf_counter()

    def status(self, field):
        """A field of /proc/PID/status, such as VmHWM (in kB) or voluntary_ctxt_switches."""
        with open("/proc/%d/status" % self.pid) as status:
            for line in status:
                name, _, value = line.partition(":")
                if name == field:
                    return int(value.split()[0])
        return 0

    def key(self, sequence):
        sent = time.perf_counter()
        os.write(self.master, sequence)
        return self.settle(sent)

    def finish(self, sequence):
        """Sends the quit key; bytes until the program ended, time to its exit, cpu seconds."""
        sent = time.perf_counter()
        os.write(self.master, sequence)
        count = 0
        while True:
            ready, _, _ = select.select([self.master], [], [], 2.0)
            if not ready:
                break
            try:
                data = os.read(self.master, 65536)
            except OSError:
                break
            if not data:
                break
            count += len(data)
        _, status, usage = os.wait4(self.pid, 0)
        ended = time.perf_counter()
        os.close(self.master)
        return count, ended - sent, usage.ru_utime + usage.ru_stime


def terminal_key(term, name):
    """The bytes the terminal sends for a key in keypad mode, which both programs switch on."""
    curses.setupterm(term, sys.stdout.fileno() if sys.stdout.isatty() else -1)
    return curses.tigetstr(name)


def one_run(argv, quit_key, term, quiet_ms, pages, downs):
    run = PtyRun(argv, term, quiet_ms)
    figures = {}
    figures["start_bytes"], figures["start_s"] = run.settle(run.started)
    page = [run.key(terminal_key(term, "knp")) for _ in range(pages)]
    down = [run.key(terminal_key(term, "kcud1")) for _ in range(downs)]
    figures["pgdn_bytes"] = statistics.median(b for b, _ in page)
    figures["pgdn_s"] = statistics.median(t for _, t in page)
    figures["down_bytes"] = statistics.median(b for b, _ in down)
    figures["down_s"] = statistics.median(t for _, t in down)
    figures["hwm_kb"] = run.status("VmHWM")
    figures["quit_bytes"], figures["quit_s"], figures["cpu_s"] = run.finish(quit_key)
    return figures


def floor_run(argv, term, quiet_ms):
    """The floor's start: it exits after its frame, so its time is the time to its exit."""
    run = PtyRun(argv, term, quiet_ms)
    figures = {}
    figures["start_bytes"], figures["start_s"] = run.settle(run.started)
    _, _, usage = os.wait4(run.pid, 0)
    os.close(run.master)
    figures["cpu_s"] = usage.ru_utime + usage.ru_stime
    return figures


def callgrind_total(path):
    with open(path) as dump:
        for line in dump:
            if line.startswith("totals:") or line.startswith("summary:"):
                return int(line.split()[1])
    return 0


def instruction_run(argv, quit_key, term, work, name, keys):
    """Instructions (callgrind Ir) of each step, the counters dumped and zeroed after each.

    keys: (step, sequence) pairs sent in turn after the first frame; the quit key follows. A
    program without keys (the floor) has its start and whole run only."""
    prefix = os.path.join(work, "callgrind." + name.split()[0])
    command = ["valgrind", "--tool=callgrind", "--callgrind-out-file=" + prefix + ".%p"] + argv
    # Under valgrind a program runs some fifty times slower: a longer silence ends a step.
    run = PtyRun(command, term, 1500)
    steps = []

    def dump(step):
        run.settle(time.perf_counter())
        subprocess.run(["callgrind_control", "-d", str(run.pid)], check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        steps.append(step)

    run.settle(run.started)
    if keys:
        dump("start")
        for step, sequence in keys:
            run.key(sequence)
            dump(step)
        run.finish(quit_key)
        steps.append("quit")
    else:
        os.wait4(run.pid, 0)
        os.close(run.master)
        steps.append("start")
    counts = {}
    for number, step in enumerate(steps, start=1):
        path = "%s.%d.%d" % (prefix, run.pid, number) if number < len(steps) else "%s.%d" % (prefix, run.pid)
        counts.setdefault(step, []).append(callgrind_total(path))
    figures = {step + "_ir": statistics.median(values) for step, values in counts.items()}
    figures["whole_ir"] = sum(sum(values) for values in counts.values())
    return figures


def idle_wakeups(argv, quit_key, term, quiet_ms, seconds):
    """The context switches of a program that waits for a key for `seconds` after its first frame."""
    run = PtyRun(argv, term, quiet_ms)
    run.settle(run.started)

    def switches():
        return run.status("voluntary_ctxt_switches") + run.status("nonvoluntary_ctxt_switches")

    before = switches()
    time.sleep(seconds)
    after = switches()
    run.finish(quit_key)
    return after - before


def build_floor(work):
    source = os.path.join(os.path.dirname(os.path.abspath(__file__)), "floor.c")
    program = os.path.join(work, "floor")
    compiler = shutil.which("cc") or shutil.which("gcc")
    if compiler is None:
        return None
    for flags in (["-static"], []):
        built = subprocess.run([compiler, "-O2", *flags, "-o", program, source], stderr=subprocess.DEVNULL)
        if built.returncode == 0:
            return program
    return None


# Where selfview should stand against less, step by step: at most this ratio (None: keep it as
# it is, the figure shown for comparison).
GOALS = [
    ("start to first frame, Ir", "start_ir", 0.8),
    ("PgDn, Ir", "pgdn_ir", None),
    ("Down, Ir", "down_ir", 0.8),
    ("Up, Ir", "up_ir", 0.8),
    ("quit, Ir", "quit_ir", 2.0),
    ("whole run, Ir", "whole_ir", None),
    ("VmHWM before quit, kB", "hwm_kb", 1.2),
    ("wake-ups while idle, 5 s", "idle_wakeups", 0),
]


def print_goals(figures, names):
    print()
    print("%-28s %12s %12s %12s %8s %8s" % ("step", *names, "ratio", "goal"))
    for label, key, goal in GOALS:
        values = [figures[name].get(key) for name in names]
        if values[0] is None:
            continue
        ours, theirs = values[0], values[1]
        if key == "idle_wakeups":
            ratio, target, met = "", "0", ours == 0
        else:
            ratio = "%.2f" % (ours / theirs) if theirs else "nan"
            target = "keep" if goal is None else "<= %.1f" % goal
            met = goal is None or (theirs and ours / theirs <= goal)
        cells = ["%12s" % ("-" if value is None else "%d" % value) for value in values]
        print("%-28s %s %8s %8s%s" % (label, " ".join(cells), ratio, target, "" if met else "  (not met)"))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("selfview")
    parser.add_argument("--runs", type=int, default=10)
    parser.add_argument("--term", default="xterm-256color")
    parser.add_argument("--quiet-ms", type=float, default=150)
    parser.add_argument("--pages", type=int, default=5)
    parser.add_argument("--downs", type=int, default=10)
    parser.add_argument("--less-quit", default="q", help="the key that ends less (default q)")
    parser.add_argument("--selfview-quit", default="Esc", choices=["Esc", "q"],
                        help="the key that ends selfview: Esc (after ESCDELAY) or q (at once)")
    parser.add_argument("--no-callgrind", action="store_true", help="leave out the instruction counts")
    parser.add_argument("--idle-s", type=float, default=5, help="the idle wait, seconds (0: none)")
    options = parser.parse_args()

    work = tempfile.mkdtemp(prefix="selfview-pty-")
    lines = document_lines(50_000)
    with open(os.path.join(work, "doc.txt"), "w", encoding="utf-8") as f:
        f.write(markup_text(lines))
    with open(os.path.join(work, "doc.ans"), "w", encoding="utf-8") as f:
        f.write(ansi_text(lines))
    image = os.path.join(work, "DOC.EXE")
    subprocess.run([options.selfview, "make", os.path.join(work, "doc.txt"), "--input", "markup", "-o", image],
                   check=True)

    programs = {
        "selfview": ([options.selfview, image], b"\x1b" if options.selfview_quit == "Esc" else b"q"),
        "less -R": (["less", "-R", os.path.join(work, "doc.ans")], options.less_quit.encode()),
    }
    floor = build_floor(work)
    results = {name: [] for name in programs}
    floor_results = []
    for _ in range(options.runs):
        for name, (argv, quit_key) in programs.items():
            results[name].append(one_run(argv, quit_key, options.term, options.quiet_ms, options.pages, options.downs))
        if floor:
            floor_results.append(floor_run([floor], options.term, options.quiet_ms))

    def median(name, key):
        return statistics.median(run[key] for run in results[name])

    def floor_median(key):
        if not floor_results or key not in floor_results[0]:
            return None
        return statistics.median(run[key] for run in floor_results)

    rows = [
        ("start to first frame, ms", "start_s", 1000),
        ("bytes of the first frame", "start_bytes", 1),
        ("bytes per PgDn", "pgdn_bytes", 1),
        ("ms per PgDn", "pgdn_s", 1000),
        ("bytes per Down", "down_bytes", 1),
        ("ms per Down", "down_s", 1000),
        ("quit to exit, ms", "quit_s", 1000),
        ("bytes at quit", "quit_bytes", 1),
        ("cpu, whole run, ms", "cpu_s", 1000),
        ("VmHWM before quit, kB", "hwm_kb", 1),
    ]
    print("%d runs each, interleaved, TERM=%s, 80x25, %s; medians" % (options.runs, options.term,
                                                                    "%d-byte document" % os.path.getsize(image)))
    print("%-28s %12s %12s %12s %8s" % ("figure", "selfview", "less -R", "floor", "ratio"))
    for label, key, scale in rows:
        ours = median("selfview", key) * scale
        theirs = median("less -R", key) * scale
        ratio = ours / theirs if theirs else float("nan")
        bottom = floor_median(key)
        bottom_text = "-" if bottom is None else "%.1f" % (bottom * scale)
        print("%-28s %12.1f %12.1f %12s %8.2f" % (label, ours, theirs, bottom_text, ratio))

    figures = {name: {"hwm_kb": median(name, "hwm_kb")} for name in programs}
    figures["floor"] = {}
    if options.idle_s > 0:
        for name, (argv, quit_key) in programs.items():
            figures[name]["idle_wakeups"] = idle_wakeups(argv, quit_key, options.term, options.quiet_ms,
                                                         options.idle_s)
    if options.no_callgrind:
        pass
    elif shutil.which("valgrind") is None or shutil.which("callgrind_control") is None:
        print("\n(no instruction counts: valgrind is not installed; apt-get install valgrind)")
    else:
        keys = ([("pgdn", terminal_key(options.term, "knp"))] * 3 + [("down", terminal_key(options.term, "kcud1"))] * 3 +
                [("up", terminal_key(options.term, "kcuu1"))] * 3)
        for name, (argv, quit_key) in programs.items():
            figures[name].update(instruction_run(argv, quit_key, options.term, work, name, keys))
        if floor:
            figures["floor"].update(instruction_run([floor], b"", options.term, work, "floor", []))
    print_goals(figures, ["selfview", "less -R", "floor"])


if __name__ == "__main__":
    signal.signal(signal.SIGINT, signal.SIG_DFL)
    main()
