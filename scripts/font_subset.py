#!/usr/bin/env python3
"""The browser page's fonts cut to the characters the game can draw.

    font_subset.py --out DIR FONT...    writes DIR/<name of each FONT>, cut, and checks them
    font_subset.py --check FONT...      checks fonts already cut

The characters: printable ASCII, Latin-1 and general punctuation (names from a leaderboard or a
settings file may hold them), and every other character written in the game's texts: the source
files (not the tests) and the data files, read as UTF-8, with C++ escapes (\\uXXXX, \\UXXXXXXXX,
\\x byte runs) decoded. The check fails when a character of the texts that the full font has is
missing from a cut one.
"""
import argparse
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BASE = set(range(0x20, 0x7F)) | set(range(0xA0, 0x100)) | set(range(0x2000, 0x2070)) | {0xFFFD}
ESCAPE = re.compile(r"\\u([0-9a-fA-F]{4})|\\U([0-9a-fA-F]{8})|((?:\\x[0-9a-fA-F]{2})+)")


def text_files():
    for base, exts in (("src", (".cpp", ".h")), ("data", (".xml", ".json", ".txt"))):
        for folder, _, files in os.walk(os.path.join(ROOT, base)):
            for f in sorted(files):
                if f.endswith(exts) and not f.endswith("_test.cpp") and "_testing" not in f:
                    yield os.path.join(folder, f)


def characters_in(text):
    out = {ord(c) for c in text if ord(c) > 0x7E}
    for m in ESCAPE.finditer(text):
        if m.group(1) or m.group(2):
            out.add(int(m.group(1) or m.group(2), 16))
        else:
            raw = bytes(int(h, 16) for h in re.findall(r"\\x([0-9a-fA-F]{2})", m.group(3)))
            try:
                out |= {ord(c) for c in raw.decode("utf-8") if ord(c) > 0x7E}
            except UnicodeDecodeError:
                pass  # a byte run that is not text (a file signature, a colour)
    return out


def game_characters():
    chars = set()
    for path in text_files():
        with open(path, encoding="utf-8", errors="replace") as f:
            chars |= characters_in(f.read())
    chars.discard(0xFFFD)
    return chars


def cmap(path):
    from fontTools.ttLib import TTFont
    return set(TTFont(path).getBestCmap())


def check(cut_fonts, full_fonts):
    wanted = game_characters()
    ok = True
    for cut, full in zip(cut_fonts, full_fonts):
        have, could = cmap(cut), cmap(full) if full else None
        for c in sorted(wanted):
            if c in have:
                continue
            if could is not None and c not in could:
                print(f"{os.path.basename(cut)}: U+{c:04X} is not in the full font either", file=sys.stderr)
                continue
            print(f"{os.path.basename(cut)}: U+{c:04X} ({chr(c)}) of the game's texts is missing", file=sys.stderr)
            ok = False
    return ok


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--out", help="folder for the cut fonts")
    ap.add_argument("--check", action="store_true", help="only check the given (cut) fonts")
    ap.add_argument("--full", nargs="*", default=[], help="the full fonts the cut ones came from (with --check)")
    ap.add_argument("fonts", nargs="+")
    args = ap.parse_args()
    if args.check:
        full = args.full + [None] * (len(args.fonts) - len(args.full))
        sys.exit(0 if check(args.fonts, full) else 1)
    if not args.out:
        sys.exit("font_subset.py: --out or --check")
    from fontTools import subset
    os.makedirs(args.out, exist_ok=True)
    unicodes = ",".join(f"U+{c:04X}" for c in sorted(BASE | game_characters()))
    outs = []
    for font in args.fonts:
        out = os.path.join(args.out, os.path.basename(font))
        # Hinting and layout stay as they are, so the kept letters draw exactly as before.
        subset.main([font, f"--unicodes={unicodes}", f"--output-file={out}", "--layout-features=*",
                     "--notdef-outline", "--name-IDs=*", "--name-languages=*"])
        outs.append(out)
    sys.exit(0 if check(outs, args.fonts) else 1)


if __name__ == "__main__":
    main()
