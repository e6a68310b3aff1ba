"""The names the random run gives files and folders, as bytes.

Ordinary names, names that are hard for a backup (blanks, quotes, a line
feed, bytes that are not UTF-8, 255 bytes, names of the engine's own
files), and the case variants that the case renames make. None of them is a
name the engine's built-in rules leave out, nor our temporary file form.
"""

import random

PLAIN = [b"a", b"b", b"docs", b"Notes.txt", b"report.pdf", b"x1", b"data.bin", b"img.PNG",
         b"sub", b"Deep", b"q"]

ODD = [
    b"with space.txt",
    b" leading",
    b"trailing ",
    b"quote'single",
    b'quote"double',
    b"line\nfeed",
    b"tab\tname",
    b"bad\xff\xfebytes",
    b"latin1-\xe9t\xe9",
    b"\xc3\x89t\xc3\xa9.txt",          # "Été.txt", composed
    b"E\xcc\x81te\xcc\x81.txt",        # the same letters decomposed: other bytes
    b"%_like",
    b"-dash",
    b"back\\slash",
    b"colon:name",
    b"star*?",
    b".hidden",
    b"..dots",
    b".kestrova-versions",
    b".kestrova-apart",
    b".kestrova-session-1",
    b"kestrova.db",
    b"L" * 251 + b".txt",               # 255 bytes
    b"\xc3\xa9" * 127 + b"x",           # 255 bytes of two-byte letters
]

POOL = PLAIN + ODD

_EXCLUDED_SUFFIXES = (b".tmp", b".temp", b".log", b".cache")
_EXCLUDED_NAMES = {b"__pycache__", b".git", b"node_modules", b"thumbs.db", b".ds_store"}
_CLOUD_FOLDERS = {b"mega", b"pcloud", b"dropbox", b"onedrive", b"tresorit", b"box sync",
                  b"sync.com", b"google drive", b"icloud drive"}


def left_out_by_engine(name):
    """True for a name that the engine's built-in rules (or its temporary
    file form) leave out of a backup."""
    lower = name.lower()
    return (lower in _EXCLUDED_NAMES or lower.endswith(_EXCLUDED_SUFFIXES)
            or lower in _CLOUD_FOLDERS or b".kvtmp-" in name)


assert not any(left_out_by_engine(name) for name in POOL)
assert all(len(name) <= 255 for name in POOL)


def new_name(rng: random.Random):
    """A name from the pool: odd ones a third of the time."""
    if rng.random() < 0.35:
        return rng.choice(ODD)
    return rng.choice(PLAIN)


def case_variant(name):
    """The name with the case of its ASCII letters changed, or None when it
    has none to change."""
    flipped = bytes(c ^ 0x20 if (65 <= c <= 90 or 97 <= c <= 122) else c for c in name)
    if flipped == name:
        return None
    # Flip only the first letter now and then, so both kinds of variants occur.
    for i, c in enumerate(name):
        if 65 <= c <= 90 or 97 <= c <= 122:
            first_only = name[:i] + bytes([c ^ 0x20]) + name[i + 1:]
            return first_only if len(name) % 2 else flipped
    return flipped
