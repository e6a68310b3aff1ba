#!/usr/bin/env python3
"""Builds the benchmark corpora below one folder (default bench/out/corpus).

small/  many small files with a real size spread and folder depth: copies of
        real trees (/usr/share and /usr/include unless told otherwise), taken
        again under another prefix until the wanted file count is reached.
large/  a few large files of incompressible pseudo-random data.
usr/    the real trees /usr/share/doc, /usr/include and /usr/share/man of this
        machine, copied whole (about 36,000 files): a new user's data as it
        grows, with its real names, sizes and depth.
million/ 1,000,000 generated files of 1 to 4 KB in 10,000 folders (100 x 100),
        about 2.6 GB: the same bytes, names and sizes on every machine.

Both corpora hold only what every tool of the benchmark backs up alike:
regular files, no links, and no names that the backup's built-in exclusion
patterns leave out (*.log, *.tmp, .git, cloud-storage folder names, ...).
An existing corpus of the same shape is kept, so the script is cheap to rerun.
"""

import argparse
import os
import random
import shutil
import stat
import sys

EXCLUDED_SUFFIXES = (".tmp", ".temp", ".log", ".cache")
EXCLUDED_NAMES = {"__pycache__", ".git", "node_modules", "thumbs.db", ".ds_store"}
CLOUD_FOLDER_NAMES = {"mega", "pcloud", "dropbox", "onedrive", "tresorit", "box sync",
                      "sync.com", "google drive", "icloud drive"}
MB = 1024 * 1024


def excluded(name, is_folder):
    lower = name.lower()
    if lower in EXCLUDED_NAMES or lower.endswith(EXCLUDED_SUFFIXES):
        return True
    return is_folder and lower in CLOUD_FOLDER_NAMES


def source_files(root):
    """Regular, readable files below root, in a stable order, as relative paths."""
    for folder, subfolders, files in os.walk(root):
        subfolders[:] = sorted(d for d in subfolders
                               if not excluded(d, True)
                               and not os.path.islink(os.path.join(folder, d)))
        for name in sorted(files):
            path = os.path.join(folder, name)
            if excluded(name, False):
                continue
            try:
                info = os.lstat(path)
            except OSError:
                continue
            if stat.S_ISREG(info.st_mode) and os.access(path, os.R_OK):
                yield os.path.relpath(path, root), info.st_size


def marker_matches(marker, expected):
    try:
        with open(marker) as handle:
            return handle.read().strip() == expected
    except OSError:
        return False


def start_corpus(target, shape, kind):
    """False when a corpus of this shape is already at target; otherwise an
    empty target folder and True."""
    if os.path.isdir(target) and marker_matches(target + ".done", shape):
        print(f"{kind} corpus already there: {target}")
        return False
    shutil.rmtree(target, ignore_errors=True)
    os.makedirs(target)
    return True


def finish_corpus(target, shape):
    with open(target + ".done", "w") as handle:
        handle.write(shape + "\n")


def copy_in(source, relative, top):
    """Copies one file of source below top; False when it cannot be read."""
    destination = os.path.join(top, relative)
    os.makedirs(os.path.dirname(destination), exist_ok=True)
    try:
        shutil.copy2(os.path.join(source, relative), destination)
    except OSError:
        return False
    return True


def evenly_spaced(items, count):
    """`count` items spread over the whole list, so a small corpus keeps the
    size spread and depth of a large one."""
    if count >= len(items):
        return list(items)
    step = len(items) / count
    return [items[int(i * step)] for i in range(count)]


def make_small(target, sources, file_count, max_bytes):
    shape = f"files={file_count} max_bytes={max_bytes} sources={','.join(sources)}"
    if not start_corpus(target, shape, "small"):
        return
    available = [(source, relative, size)
                 for source in sources for relative, size in source_files(source)]
    if not available:
        sys.exit("make_corpus: the sources hold no usable files")
    copied = 0
    total = 0
    round_number = 0
    while copied < file_count and total < max_bytes:
        round_number += 1
        chosen = evenly_spaced(available, file_count - copied)
        before = copied
        for source, relative, size in chosen:
            if total + size > max_bytes:
                continue
            top = os.path.join(target, f"set{round_number}", source.strip("/").replace("/", "_"))
            if not copy_in(source, relative, top):
                continue
            copied += 1
            total += size
        if copied == before:
            break
    finish_corpus(target, shape)
    print(f"small corpus: {copied} files, {total / MB:.0f} MB in {target}")


def make_large(target, file_count, file_mb):
    shape = f"files={file_count} mb={file_mb}"
    if not start_corpus(target, shape, "large"):
        return
    # Random data that no file system or tool can compress; a pool of random
    # blocks written in a shifting order is as good as fresh random bytes for
    # copying and digesting, and far cheaper to make.
    pool = os.urandom(16 * MB)
    for index in range(file_count):
        path = os.path.join(target, f"large_{index:03d}.bin")
        with open(path, "wb") as handle:
            for block in range(file_mb):
                offset = ((index * 7919 + block * 104729) % (15 * MB)) & ~4095
                handle.write(pool[offset:offset + MB])
    finish_corpus(target, shape)
    print(f"large corpus: {file_count} files of {file_mb} MB in {target}")


def make_usr(target, sources):
    shape = f"sources={','.join(sources)}"
    if not start_corpus(target, shape, "usr"):
        return
    copied = 0
    total = 0
    for source in sources:
        top = os.path.join(target, source.strip("/").replace("/", "_"))
        for relative, size in source_files(source):
            if not copy_in(source, relative, top):
                continue
            copied += 1
            total += size
    finish_corpus(target, shape)
    print(f"usr corpus: {copied} files, {total / MB:.0f} MB in {target}")


def make_million(target, file_count, folder_count):
    shape = f"files={file_count} folders={folder_count} v1"
    if not start_corpus(target, shape, "million"):
        return
    # Sizes and contents from a seeded generator over one pool of bytes:
    # deterministic, and written with bare system calls, since a million
    # files through Python's file objects would take minutes.
    chooser = random.Random(26)
    pool = random.Random(1).randbytes(MB)
    side = max(1, int(round(folder_count ** 0.5)))
    per_folder = max(1, file_count // folder_count)
    flags = os.O_WRONLY | os.O_CREAT | os.O_TRUNC | getattr(os, "O_BINARY", 0)
    written = 0
    total = 0
    for folder in range(folder_count):
        path = os.path.join(target, f"group{folder // side:03d}", f"folder{folder % side:03d}")
        os.makedirs(path, exist_ok=True)
        count = per_folder if folder < folder_count - 1 else file_count - written
        for index in range(count):
            size = chooser.randint(1024, 4096)
            offset = chooser.randrange(0, MB - size)
            handle = os.open(os.path.join(path, f"file{index:04d}.dat"), flags, 0o644)
            try:
                os.write(handle, pool[offset:offset + size])
            finally:
                os.close(handle)
            written += 1
            total += size
    finish_corpus(target, shape)
    print(f"million corpus: {written} files, {total / MB:.0f} MB in {target}")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--out", default=os.path.join(here, "out", "corpus"),
                        help="folder for the corpora (default: bench/out/corpus)")
    parser.add_argument("--which", choices=("small", "large", "both", "usr", "million"),
                        default="both")
    parser.add_argument("--million-files", type=int, default=1_000_000,
                        help="files in the generated corpus (default 1000000)")
    parser.add_argument("--million-folders", type=int, default=10_000,
                        help="folders of the generated corpus (default 10000)")
    parser.add_argument("--small-files", type=int, default=100_000,
                        help="files in the small-file corpus (default 100000)")
    parser.add_argument("--small-max-mb", type=int, default=2048,
                        help="stop the small-file corpus at this size (default 2048)")
    parser.add_argument("--large-files", type=int, default=20,
                        help="files in the large-file corpus (default 20)")
    parser.add_argument("--large-file-mb", type=int, default=100,
                        help="size of each large file in MB (default 100)")
    parser.add_argument("--source", action="append",
                        help="a tree to copy small files from (repeatable; "
                             "default /usr/share and /usr/include)")
    args = parser.parse_args()

    out = os.path.abspath(args.out)
    repository = os.path.dirname(here)
    if out == repository or (out.startswith(repository + os.sep)
                             and not out.startswith(os.path.join(here, "out") + os.sep)):
        sys.exit("make_corpus: corpora go below bench/out/ or outside the repository")
    os.makedirs(out, exist_ok=True)
    if args.which in ("small", "both"):
        sources = args.source or ["/usr/share", "/usr/include"]
        make_small(os.path.join(out, "small"), sources, args.small_files,
                   args.small_max_mb * MB)
    if args.which in ("large", "both"):
        make_large(os.path.join(out, "large"), args.large_files, args.large_file_mb)
    if args.which == "usr":
        make_usr(os.path.join(out, "usr"),
                 args.source or ["/usr/share/doc", "/usr/include", "/usr/share/man"])
    if args.which == "million":
        make_million(os.path.join(out, "million"), args.million_files, args.million_folders)


if __name__ == "__main__":
    main()
