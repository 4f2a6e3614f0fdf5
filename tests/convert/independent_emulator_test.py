#!/usr/bin/python3
# make --input ansi against an independent terminal emulator (pyte): each text is made into an
# image and its first screen taken raw; pyte plays the same text, and every cell must hold the
# same character in the PC colour of pyte's colour. Blanks are compared by their background
# only, which is all a reader sees of them. The texts are what coloured tools write (ls, grep,
# diff, git log, 256 colours and true colour, gradients) and what cursor-drawn art does (moves,
# erases, overwrites, wrapping, tabs). pyte leaves out blinking, the line-drawing set, CSI s and
# u and the repeat; the unit tests of the player hold those.
#
#   independent_emulator_test.py SELFVIEW
#
# Exit 77 (skipped) where pyte is not installed.
import os
import re
import subprocess
import sys
import tempfile

try:
    import pyte
    from pyte import graphics
except ImportError:
    print("pyte is not installed (Debian's python3-pyte); skipped")
    sys.exit(77)

ROWS, COLUMNS = 23, 80  # the viewer's window: text rows 1 to 23 of the raw screen
E = "\x1b["

# The VGA colours in PC order ("rrggbb", read from the program's own stylesheet by main) and the
# ANSI colour names in ANSI order, as pyte names them.
VGA = []
ANSI_NAMES = ["black", "red", "green", "brown", "blue", "magenta", "cyan", "white"]
ANSI_TO_PC = [0, 4, 2, 6, 1, 5, 3, 7]


def nearest(hex_colour, count):
    red, green, blue = (int(hex_colour[k:k + 2], 16) for k in (0, 2, 4))
    def distance(pc):
        r, g, b = (int(VGA[pc][k:k + 2], 16) for k in (0, 2, 4))
        return (red - r) ** 2 + (green - g) ** 2 + (blue - b) ** 2
    return min(range(count), key=distance)


def pc_colour(name, default, count):
    if name == "default":
        return default
    if name in ANSI_NAMES:
        return ANSI_TO_PC[ANSI_NAMES.index(name)]
    return nearest(name, count)


def expected_attribute(cell):
    foreground = pc_colour(cell.fg, 7, 16)
    background = pc_colour(cell.bg, 0, 8)
    if cell.bold:
        foreground |= 8
    if cell.reverse:
        foreground, background = background, foreground
    blink = getattr(cell, "blink", False) or background >= 8
    return (background & 7) << 4 | foreground | (0x80 if blink else 0)


def gradient(start, count, step=1, shown="#"):
    return "".join(f"{E}38;5;{start + k * step}m{shown}" for k in range(count)) + f"{E}0m\n"


SAMPLES = {
    "ls": f"{E}0m{E}01;34mbin{E}0m  {E}01;36mlink{E}0m  {E}01;32mrun.sh{E}0m  {E}40;33;01mdevice{E}0m  notes.txt\n"
          f"{E}30;42mshared{E}0m  {E}37;41msetuid{E}0m  {E}01;35mpicture.png{E}0m\n",
    "grep": f"{E}35m{E}Ksrc/a.c{E}m{E}K{E}36m{E}K:{E}m{E}K{E}32m{E}K12{E}m{E}K{E}36m{E}K:{E}m{E}Kint "
            f"{E}01;31m{E}Kmatch{E}m{E}K = 1;\n",
    "diff": f"{E}1mdiff --git a/x b/x{E}m\n{E}36m@@ -1,2 +1,2 @@{E}m\n{E}31m-old line{E}m\n{E}32m+new line{E}m\n"
            f" same\n",
    "git log": f"{E}33mcommit 0123abc{E}m{E}33m ({E}m{E}1;36mHEAD -> {E}m{E}1;32mmain{E}m{E}33m){E}m\n"
               f"Author: Someone <someone@example.org>\n\n    Mend the player\n",
    "xterm cube": gradient(16, 72, 3) + gradient(17, 72, 3) + gradient(18, 72, 3),
    "xterm greys": "".join(f"{E}48;5;{232 + k}m  " for k in range(24)) + f"{E}0m\n" + gradient(232, 24, 1, "g"),
    "true colour": f"{E}38;2;255;135;0morange {E}38;2;40;200;40mgreen {E}48;2;0;0;128m navy {E}0m\n"
                   f"{E}1;38;2;200;0;0mbold red{E}0m\n",
    "reverse and bold": f"{E}7mreversed{E}0m {E}1;7;34mbold blue reversed{E}0m {E}1mbold{E}22m not\n",
    "cursor art": f"{E}2J{E}H{E}5;10H{E}44m      {E}0m{E}6;10H{E}44m {E}0mbox {E}44m {E}0m"
                  f"{E}7;10H{E}44m      {E}0m{E}1;1Htop left{E}3;70Hright{E}10;1H\n",
    "erase in colour": f"{E}44mblue to the end{E}K{E}0m\n{E}41m{E}2K{E}0mafter\n",
    "overwrite and delete": "abcdef\rX\nab\bY\n" + f"abcdef{E}3D{E}2P\n" + f"abc{E}2D{E}2@Z\n",
    "wrapping": "w" * 100 + "\n" + f"{E}42m" + "g" * 85 + f"{E}0m\n",
    "tabs": "a\tb\tc\n\tindented\n",
    "scrolled": "".join(f"line {k}\n" for k in range(40)),
}


def played_by_pyte(text):
    screen = pyte.Screen(COLUMNS, 25)
    stream = pyte.Stream(screen)
    # A tty's onlcr: LF as CR LF. Lines scrolled off the top are gone, so the texts stay short
    # except "scrolled", whose last 24 lines are compared with the image's last screen.
    stream.feed(text.replace("\n", "\r\n"))
    return screen


def raw_screen(selfview, folder, text, keys):
    source = os.path.join(folder, "t.ans")
    image = os.path.join(folder, "t.exe")
    with open(source, "w", encoding="utf-8") as out:
        out.write(text)
    made = subprocess.run([selfview, "make", source, "--input", "ansi", "-o", image], capture_output=True, text=True)
    if made.returncode != 0:
        return None, made.stderr
    shot = subprocess.run([selfview, "shot", image, "--keys", keys, "--format", "raw"], capture_output=True)
    return shot.stdout, shot.stderr.decode()


def palette(selfview, folder):
    """The 16 colours as a web page of the program shows them, from the .f0 to .f15 classes."""
    source = os.path.join(folder, "palette.txt")
    image = os.path.join(folder, "palette.exe")
    with open(source, "w") as out:
        out.write("x\n")
    subprocess.run([selfview, "make", source, "-o", image], check=True, capture_output=True)
    page = subprocess.run([selfview, "shot", image, "--keys", "", "--format", "html"], check=True,
                          capture_output=True, text=True).stdout
    colours = dict(re.findall(r"\.f(\d+) \{ --fg: #([0-9a-f]{6}); \}", page))
    return [colours[str(colour)] for colour in range(16)]


def main():
    selfview = sys.argv[1]
    failures = 0
    with tempfile.TemporaryDirectory() as folder:
        VGA[:] = palette(selfview, folder)
        for name, text in SAMPLES.items():
            keys = "End" if name == "scrolled" else ""
            raw, messages = raw_screen(selfview, folder, text, keys)
            if raw is None or len(raw) != 4000:
                print(f"{name}: not made or not shot: {messages}")
                failures += 1
                continue
            screen = played_by_pyte(text)
            # The image holds the played rows from the top; "End" shows its last 23 with the text's
            # end (the empty row after the last line feed) at the bottom, as pyte's 25 rows end.
            first = 25 - ROWS - 1 if name == "scrolled" else 0
            differences = []
            for row in range(ROWS):
                line = screen.buffer[first + row]
                for column in range(COLUMNS):
                    cell = line[column]
                    at = ((row + 1) * COLUMNS + column) * 2
                    character, attribute = raw[at], raw[at + 1]
                    wanted = expected_attribute(cell)
                    blank = cell.data in (" ", "")
                    if blank:
                        same = character in (0x20, 0x00, 0xFF) and (attribute & 0x70) == (wanted & 0x70)
                    else:
                        same = bytes([character]).decode("cp437") == cell.data and attribute == wanted
                    if not same:
                        differences.append(f"row {row}, column {column}: pyte {cell.data!r} {wanted:02X}h, "
                                           f"image {bytes([character]).decode('cp437')!r} {attribute:02X}h")
            if differences:
                failures += 1
                print(f"{name}: {len(differences)} cells differ, first: " + "; ".join(differences[:3]))
            else:
                print(f"{name}: same")
    sys.exit(1 if failures else 0)


main()
