"""The steps that change the source folders, as a user and their programs
would: each is a tuple of plain values, chosen when the run is generated and
applied the same way when a list of steps is replayed. A step whose file or
folder is not there (a shortened list dropped the step that made it) does
nothing."""

import os
import random
import shutil

import names
from snapshots import is_file, is_folder, status_of

# Instants around the daylight-saving changes of 2024 are found per time
# zone; the run's own zone sets the local modification texts.
SPARSE_LIMIT = {"plain": 8 << 20, "exfat": 1 << 20}


def content(seed, size):
    return random.Random(seed).randbytes(size)


def random_size(rng):
    roll = rng.random()
    if roll < 0.05:
        return 0
    if roll < 0.45:
        return rng.randint(1, 100)
    if roll < 0.9:
        return rng.randint(100, 8000)
    return rng.randint(8000, 300_000)


def _parent_ready(world, path):
    """Makes the folders above `path` that are missing; False when a file
    stands where one of them should be."""
    parent = os.path.dirname(path)
    chain = []
    while status_of(parent) is None:
        chain.append(parent)
        parent = os.path.dirname(parent)
    if not is_folder(parent) or not parent.startswith(world.base + b"/src"):
        return False
    for folder in reversed(chain):
        os.mkdir(folder)
    return True


def _remove(path):
    if is_folder(path):
        shutil.rmtree(path)
    else:
        os.unlink(path)


def write_file(path, data):
    with open(path, "wb") as file:
        file.write(data)


def _rewrite_in_place(path, data):
    with open(path, "r+b") as file:
        file.write(data)
        file.truncate(len(data))


# --- the state that generation picks from ----------------------------------

def entries(world, source_index):
    """(relative path, is folder) of everything below a source folder."""
    top = world.sources[source_index]
    found = []
    for folder, subfolders, files in os.walk(top):
        relative = folder[len(top) + 1:]
        for name in sorted(subfolders):
            found.append((relative + b"/" + name if relative else name, True))
        for name in sorted(files):
            found.append((relative + b"/" + name if relative else name, False))
        subfolders.sort()
    return found


def _pick(rng, world, source, want_folder=None):
    candidates = [relative for relative, is_folder in entries(world, source)
                  if want_folder is None or is_folder == want_folder]
    return rng.choice(candidates) if candidates else None


def _new_path(rng, world, source):
    folder = _pick(rng, world, source, want_folder=True) if rng.random() < 0.6 else None
    parts = [folder] if folder else []
    if rng.random() < 0.25 or len(b"/".join(parts)) > 400:
        parts = parts[:1]
        parts.append(names.new_name(rng))
    parts.append(names.new_name(rng))
    return b"/".join(parts)


def _path(world, source, relative):
    return world.sources[source] + b"/" + relative


# --- the steps -------------------------------------------------------------

def gen_create(rng, world, source):
    return ("create", source, _new_path(rng, world, source), rng.getrandbits(32), random_size(rng))


def apply_create(world, source, relative, seed, size):
    path = _path(world, source, relative)
    if is_folder(path) or not _parent_ready(world, path):
        return False
    write_file(path, content(seed, size))
    return True


def gen_mkdir(rng, world, source):
    return ("mkdir", source, _new_path(rng, world, source))


def apply_mkdir(world, source, relative):
    path = _path(world, source, relative)
    if status_of(path) is not None or not _parent_ready(world, path):
        return False
    os.mkdir(path)
    return True


def gen_overwrite(rng, world, source):
    relative = _pick(rng, world, source, want_folder=False)
    if relative is None:
        return None
    same_size = rng.random() < 0.5
    return ("overwrite", source, relative, rng.getrandbits(32),
            None if same_size else random_size(rng))


def apply_overwrite(world, source, relative, seed, size):
    """Writes new bytes into the file itself (same inode), of the same size
    when `size` is None."""
    path = _path(world, source, relative)
    if not is_file(path):
        return False
    _rewrite_in_place(path, content(seed, os.path.getsize(path) if size is None else size))
    return True


def gen_append(rng, world, source):
    relative = _pick(rng, world, source, want_folder=False)
    return relative and ("append", source, relative, rng.getrandbits(32), rng.randint(1, 5000))


def apply_append(world, source, relative, seed, size):
    path = _path(world, source, relative)
    if not is_file(path):
        return False
    with open(path, "ab") as file:
        file.write(content(seed, size))
    return True


def gen_truncate(rng, world, source):
    relative = _pick(rng, world, source, want_folder=False)
    if relative is None:
        return None
    size = os.path.getsize(_path(world, source, relative))
    return ("truncate", source, relative, rng.randint(0, size + 100))


def apply_truncate(world, source, relative, size):
    path = _path(world, source, relative)
    if not is_file(path):
        return False
    os.truncate(path, size)
    return True


def gen_rename(rng, world, source):
    relative = _pick(rng, world, source)
    if relative is None:
        return None
    target_source = source if rng.random() < 0.8 else rng.randrange(len(world.sources))
    return ("rename", source, relative, target_source, _new_path(rng, world, target_source))


def apply_rename(world, source, relative, target_source, target_relative):
    path = _path(world, source, relative)
    target = _path(world, target_source, target_relative)
    if (status_of(path) is None or status_of(target) is not None
            or (target + b"/").startswith(path + b"/") or not _parent_ready(world, target)):
        return False
    os.rename(path, target)
    return True


def gen_delete(rng, world, source):
    relative = _pick(rng, world, source)
    return relative and ("delete", source, relative)


def apply_delete(world, source, relative):
    path = _path(world, source, relative)
    if status_of(path) is None:
        return False
    _remove(path)
    return True


def gen_swap(rng, world, source):
    relative = _pick(rng, world, source)
    return relative and ("swap", source, relative, rng.getrandbits(32), random_size(rng))


def apply_swap(world, source, relative, seed, size):
    """A file becomes a folder of the same name holding a file, or a folder
    becomes a file."""
    path = _path(world, source, relative)
    if is_file(path):
        os.unlink(path)
        os.mkdir(path)
        write_file(path + b"/inner", content(seed, size))
    elif is_folder(path):
        shutil.rmtree(path)
        write_file(path, content(seed, size))
    else:
        return False
    return True


def gen_case_rename(rng, world, source):
    relative = _pick(rng, world, source)
    return relative and ("case_rename", source, relative)


def apply_case_rename(world, source, relative):
    path = _path(world, source, relative)
    variant = names.case_variant(os.path.basename(path))
    if status_of(path) is None or variant is None:
        return False
    target = os.path.dirname(path) + b"/" + variant
    if status_of(target) is not None:
        return False
    os.rename(path, target)
    return True


def gen_sparse(rng, world, source):
    limit = SPARSE_LIMIT[world.config["root_kind"]]
    size = rng.randint(64 << 10, limit)
    chunks = tuple((rng.randrange(size), rng.getrandbits(32), rng.randint(1, 8192))
                   for _ in range(rng.randint(0, 3)))
    return ("sparse", source, _new_path(rng, world, source), size, chunks)


def apply_sparse(world, source, relative, size, chunks):
    """A file of `size` bytes that is mostly holes, with a few runs of data
    (which may reach past `size`)."""
    path = _path(world, source, relative)
    if is_folder(path) or not _parent_ready(world, path):
        return False
    with open(path, "wb") as file:
        file.truncate(size)
        for offset, seed, length in chunks:
            file.seek(offset)
            file.write(content(seed, length))
    return True


def gen_nudge_mtime(rng, world, source):
    """Moves a file's modification time by less than a microsecond (or not
    at all), now and then after writing other bytes of the same size: a
    change that only the exact time tells."""
    relative = _pick(rng, world, source, want_folder=False)
    if relative is None:
        return None
    delta = 0 if rng.random() < 0.1 else rng.choice([-1, 1]) * rng.randint(1, 999)
    rewrite = rng.getrandbits(32) if rng.random() < 0.7 else None
    return ("nudge_mtime", source, relative, delta, rewrite)


def apply_nudge_mtime(world, source, relative, delta_ns, rewrite_seed):
    return _rewrite_and_time(_path(world, source, relative), rewrite_seed,
                             lambda mtime_ns: mtime_ns + delta_ns)


def gen_set_mtime(rng, world, source, daylight_changes):
    """Sets a file's modification time to an instant near a daylight-saving
    change (the repeated or the skipped hour of the run's zone)."""
    relative = _pick(rng, world, source, want_folder=False)
    if relative is None:
        return None
    instant = rng.choice(daylight_changes) + rng.randint(-7200, 7200) * 10**9
    instant += rng.choice([0, rng.randrange(10**9)])
    rewrite = rng.getrandbits(32) if rng.random() < 0.5 else None
    return ("set_mtime", source, relative, instant, rewrite)


def apply_set_mtime(world, source, relative, mtime_ns, rewrite_seed):
    return _rewrite_and_time(_path(world, source, relative), rewrite_seed, lambda _: mtime_ns)


def _rewrite_and_time(path, rewrite_seed, new_mtime):
    """Writes other bytes of the same size into the file when asked, then
    sets its modification time to `new_mtime(the time before)`."""
    if not is_file(path):
        return False
    status = os.stat(path)
    if rewrite_seed is not None:
        _rewrite_in_place(path, content(rewrite_seed, status.st_size))
    os.utime(path, ns=(status.st_atime_ns, new_mtime(status.st_mtime_ns)))
    return True


def gen_ensure_source(rng, world, source):
    return None if is_folder(world.sources[source]) else ("ensure_source", source)


def apply_ensure_source(world, source):
    """Makes a source folder that a step removed (or replaced by a file)
    again, as a user would."""
    path = world.sources[source]
    if is_folder(path):
        return False
    if status_of(path) is not None:
        _remove(path)
    os.makedirs(path)
    return True
