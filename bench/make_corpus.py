#!/usr/bin/env python3
"""Runs the default `selfview make` over the texts a Debian system installs and counts what happens.

Every regular file under the folders (compressed ones unpacked first) that holds no NUL byte is a
text. Each is made with no option but -o; a text too large for one image is made again with
--split. The image's plain text (`selfview text --format plain`) is then compared with the text
itself, read as make would read it (byte order marks, CR LF, tabs to 8, NFC), and the text counts
as altered when the two differ: with notice when make said anything (a warning, or the kind it
read the text as), without notice when it said nothing.

    bench/make_corpus.py build/selfview [--jobs 4] [--examples 3] [--substitute] [FOLDER ...]

Folders default to /usr/share/doc and /usr/share/common-licenses.
"""

import argparse
import bz2
import collections
import concurrent.futures
import gzip
import lzma
import os
import re
import subprocess
import sys
import tempfile
import unicodedata

DEFAULT_FOLDERS = ["/usr/share/doc", "/usr/share/common-licenses"]
MAX_TEXT_BYTES = 64 * 1024 * 1024
UNPACKERS = {".gz": gzip.decompress, ".bz2": bz2.decompress, ".xz": lzma.decompress}

# The first matching pattern names the reason of a refusal; the order matters.
REFUSAL_REASONS = [
    ("not UTF-8 (or another encoding)", re.compile(r"not UTF-8|encoding|UTF-16|UTF-32")),
    ("characters outside code page 437", re.compile(r"no code page 437 form|code page 437 lacks")),
    ("a lone CR", re.compile(r"lone CR")),
    ("a glyph of CR or LF", re.compile(r"is the glyph of")),
    ("a line too long for an image", re.compile(r"one line alone|no image holds a longer")),
    ("too large even split", re.compile(r"too large|grows past|holds more than")),
    ("binary", re.compile(r"binary")),
]


def texts_under(folders):
    for folder in folders:
        for root, _, names in os.walk(folder):
            for name in sorted(names):
                path = os.path.join(root, name)
                if os.path.isfile(path) and not os.path.islink(path):
                    yield path


def text_bytes(path):
    """The file's bytes, unpacked; None for a file that is no text."""
    try:
        with open(path, "rb") as file:
            data = file.read(MAX_TEXT_BYTES + 1)
        unpack = UNPACKERS.get(os.path.splitext(path)[1])
        if unpack:
            data = unpack(data)
    except (OSError, EOFError, ValueError, lzma.LZMAError):
        return None
    if not data or len(data) > MAX_TEXT_BYTES:
        return None
    # UTF-16 and UTF-32 hold NUL bytes and are texts all the same when they say so.
    if b"\0" in data and not data.startswith((b"\xff\xfe", b"\xfe\xff")):
        return None
    if data.startswith(b"\x7fELF") or data.startswith(b"\x89PNG") or data.startswith(b"%PDF"):
        return None
    return data


def decoded(data):
    for bom, codec in ((b"\xef\xbb\xbf", "utf-8"), (b"\xff\xfe\0\0", "utf-32-le"), (b"\0\0\xfe\xff", "utf-32-be"),
                       (b"\xff\xfe", "utf-16-le"), (b"\xfe\xff", "utf-16-be")):
        if data.startswith(bom):
            return data[len(bom):].decode(codec, errors="replace")
    return data.decode("utf-8", errors="replace")


def expected_lines(data):
    """The lines as a faithful image would show them."""
    text = unicodedata.normalize("NFC", decoded(data))
    if text.endswith("\x1a"):
        text = text[:-1]
    text = text.replace("\r\n", "\n")
    lines = text.split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    return [line.expandtabs(8).rstrip(" ") for line in lines]


def shown_lines(plain):
    lines = plain.split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    return [line.rstrip(" ") for line in lines]


def refusal_reason(stderr):
    first = stderr.strip().splitlines()[0] if stderr.strip() else "(no message)"
    for reason, pattern in REFUSAL_REASONS:
        if pattern.search(stderr):
            return reason
    return "other: " + re.sub(r"^selfview: [^:]*:( ?\d+:)*", "", first)[:70]


def run(command, data=None):
    return subprocess.run(command, input=data, capture_output=True, timeout=120)


def plain_text_of(selfview, images):
    text = ""
    for image in images:
        result = run([selfview, "text", "--format", "plain", image])
        text += result.stdout.decode("utf-8", errors="replace")
    return text


def make_one(selfview, path, folder, extra):
    """(outcome, detail) for one text: made, split, refused: REASON, each made one exact, altered
    with notice or altered without notice."""
    data = text_bytes(path)
    if data is None:
        return path, "skipped", None, 0
    name = os.path.basename(path)
    for suffix in UNPACKERS:
        if name.endswith(suffix):
            name = name[: -len(suffix)]
    source = os.path.join(folder, name or "text")
    with open(source, "wb") as file:
        file.write(data)
    image = os.path.join(folder, "TEXT.EXE")
    made = run([selfview, "make", source, "-o", image] + extra)
    stderr = made.stderr.decode("utf-8", errors="replace")
    images = [image]
    outcome = "made"
    if made.returncode != 0 and "--split" in stderr and "too large for one image" in stderr:
        made = run([selfview, "make", source, "-o", image, "--split"] + extra)
        stderr = made.stderr.decode("utf-8", errors="replace")
        images = sorted((os.path.join(folder, entry) for entry in os.listdir(folder) if entry.startswith("TEXT-")),
                        key=lambda entry: int(re.search(r"-(\d+)\.EXE$", entry).group(1)))
        outcome = "split"
    try:
        if made.returncode != 0:
            return path, "refused", refusal_reason(stderr), 0
        # Whatever make says beyond naming the images it split into: the kind it read the text as
        # ("read as ANSI text: ...") tells of the change as much as a warning does.
        warned = any(line and ": split into " not in line for line in stderr.splitlines())
        shown = shown_lines(plain_text_of(selfview, images))
        expected = expected_lines(data)
        # With --substitute: how many question marks the image shows that the text did not have.
        unknown = max(0, sum(line.count("?") for line in shown) - sum(line.count("?") for line in expected))
        if shown == expected:
            return path, outcome, "exact", 0
        return path, outcome, "altered with notice" if warned else "altered without notice", unknown
    finally:
        for entry in os.listdir(folder):
            os.unlink(os.path.join(folder, entry))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("selfview")
    parser.add_argument("folders", nargs="*", default=DEFAULT_FOLDERS)
    parser.add_argument("--jobs", type=int, default=4)
    parser.add_argument("--examples", type=int, default=3, help="files named for each count")
    parser.add_argument("--substitute", action="store_true", help="make with --substitute, and count the ? it writes")
    arguments = parser.parse_args()
    selfview = os.path.abspath(arguments.selfview)
    extra = ["--substitute"] if arguments.substitute else []

    outcomes = collections.Counter()
    unknowns = [0]
    details = collections.Counter()
    examples = collections.defaultdict(list)
    with tempfile.TemporaryDirectory() as scratch:
        folders = []
        for job in range(arguments.jobs):
            folders.append(os.path.join(scratch, str(job)))
            os.mkdir(folders[-1])
        paths = list(texts_under(arguments.folders))
        free = list(folders)
        with concurrent.futures.ThreadPoolExecutor(arguments.jobs) as pool:
            pending = {}
            for path in paths:
                if not free:
                    done, _ = concurrent.futures.wait(pending, return_when=concurrent.futures.FIRST_COMPLETED)
                    for future in done:
                        free.append(pending.pop(future))
                        record(future.result(), outcomes, details, examples, arguments.examples, unknowns)
                folder = free.pop()
                pending[pool.submit(make_one, selfview, path, folder, extra)] = folder
            for future in concurrent.futures.as_completed(pending):
                record(future.result(), outcomes, details, examples, arguments.examples, unknowns)

    texts = sum(count for outcome, count in outcomes.items() if outcome != "skipped")
    print(f"{texts} texts ({outcomes['skipped']} files skipped as not text)")
    for outcome in ("made", "split"):
        print(f"  {outcome}: {outcomes[outcome]}")
        for detail in ("exact", "altered with notice", "altered without notice"):
            key = (outcome, detail)
            print(f"    {detail}: {details[key]}" + example_list(examples[key]))
    if arguments.substitute:
        print(f"  question marks written for characters: {unknowns[0]}")
    print(f"  refused: {outcomes['refused']}")
    for (outcome, detail), count in details.most_common():
        if outcome == "refused":
            print(f"    {detail}: {count}" + example_list(examples[(outcome, detail)]))


def record(result, outcomes, details, examples, wanted, unknowns):
    path, outcome, detail, unknown = result
    unknowns[0] += unknown
    outcomes[outcome] += 1
    if detail is None:
        return
    details[(outcome, detail)] += 1
    if len(examples[(outcome, detail)]) < wanted:
        examples[(outcome, detail)].append(path)


def example_list(paths):
    return "  (" + ", ".join(paths) + ")" if paths else ""


if __name__ == "__main__":
    sys.exit(main())
