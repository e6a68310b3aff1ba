"""Snapshots of folder trees: every regular file with its size, exact
modification time and MD5, digests kept while the file's status is the same."""

import hashlib
import os
import stat
from dataclasses import dataclass


@dataclass(frozen=True)
class FileState:
    size: int
    mtime_ns: int
    md5: str


class Digests:
    """MD5s of files, cached by status. `trust_ctime`: the file system
    changes the status-change time on every write, so (inode, size, times)
    tells any rewrite; elsewhere (exFAT through FUSE keeps whole seconds and
    no change time) only large files are cached."""

    LARGE = 64 * 1024

    def __init__(self, trust_ctime=True):
        self.trust_ctime = trust_ctime
        self.cache = {}

    def of(self, path, status=None):
        status = status or os.stat(path, follow_symlinks=False)
        key = (status.st_ino, status.st_size, status.st_mtime_ns, status.st_ctime_ns)
        cached = self.cache.get(path)
        if cached and cached[0] == key:
            return cached[1]
        digest = md5_of_file(path)
        if self.trust_ctime or status.st_size >= self.LARGE:
            self.cache[path] = (key, digest)
        return digest


def status_of(path):
    """The status of `path` itself (a link is not followed), or None."""
    try:
        return os.lstat(path)
    except (FileNotFoundError, NotADirectoryError):
        return None


def is_file(path):
    status = status_of(path)
    return status is not None and stat.S_ISREG(status.st_mode)


def is_folder(path):
    status = status_of(path)
    return status is not None and stat.S_ISDIR(status.st_mode)


def md5_of_file(path):
    md5 = hashlib.md5()
    with open(path, "rb") as file:
        while chunk := file.read(1 << 20):
            md5.update(chunk)
    return md5.hexdigest()


def walk_files(top):
    """(relative path, absolute path, status) of every regular file below
    `top`, links not followed, in byte order."""
    pending = [b""]
    while pending:
        relative_folder = pending.pop()
        folder = top + (b"/" + relative_folder if relative_folder else b"")
        try:
            entries = sorted(os.scandir(folder), key=lambda e: e.name)
        except (FileNotFoundError, NotADirectoryError):
            continue
        for entry in entries:
            relative = relative_folder + b"/" + entry.name if relative_folder else entry.name
            status = entry.stat(follow_symlinks=False)
            if stat.S_ISDIR(status.st_mode):
                pending.append(relative)
            elif stat.S_ISREG(status.st_mode):
                yield relative, entry.path, status


def snapshot(top, digests):
    """relative path -> FileState of the tree below `top` ({} when missing)."""
    return {relative: FileState(status.st_size, status.st_mtime_ns, digests.of(path, status))
            for relative, path, status in walk_files(top)}


def names_below(top):
    """Every name (files and folders) below `top`, as absolute paths."""
    for folder, subfolders, files in os.walk(top):
        for name in subfolders + files:
            yield folder + b"/" + name
