"""The steps of the commands that keep a backup trustworthy: a verify (now
and then with one copy damaged first, and mended after), the catalogue
deleted and rebuilt from the dated folders, and a folder restored as of a
moment that the run marked. They run only when the tool offers the
command (see step_kinds.KINDS)."""

import datetime
import os
import re
import time
import zoneinfo

import catalogue
from failures import InvariantFailure, shown
from snapshots import md5_of_file, walk_files

# A problem line of verify: "KIND: PATH (version N of DAY, from SOURCE)...". A
# path may hold a line feed, so lines are found by their start.
PROBLEM_START = re.compile(rb"(?m)^(?:Missing copy|Size differs|Digest differs|Cannot read copy): ")
VERSION_MARK = re.compile(rb" \(version (\d+) of ")


def _versions(world):
    if not catalogue.ready(world.catalogue()):
        return []
    with catalogue.opened(world.catalogue()) as connection:
        return catalogue.versions(connection)


def _copy_of(world, version):
    return world.copy_path_now(version.folder) + b"/" + version.relative_path


# --- verify -----------------------------------------------------------------

def gen_verify(rng, history):
    return ("verify", rng.randrange(1 << 16) if rng.random() < 0.5 else None)


def apply_verify(history, damage_pick):
    """Without damage every copy is sound, so verify must say so. With one
    copy damaged it must name exactly the versions of that copy."""
    world = history.world
    versions = [v for v in _versions(world) if v.md5]
    if not versions:
        return False
    damaged = None
    if damage_pick is not None:
        damaged = _copy_of(world, versions[damage_pick % len(versions)])
        kept = _damage(damaged)
    try:
        result = world.run_cli(b"verify", b"--all-versions", b"--", world.root)
    finally:
        if damaged:
            _mend(damaged, *kept)
    history.note_output(result.stdout + result.stderr)
    expected = sorted(v.id for v in versions if damaged and _same_file(_copy_of(world, v), damaged))
    named = sorted(_versions_named(result.stdout))
    if result.returncode != (1 if expected else 0) or named != expected:
        raise InvariantFailure(
            "verify-report", f"exit {result.returncode}, problems named versions {named}, "
            f"expected {expected} (damaged copy: {shown(damaged) if damaged else 'none'})\n"
            f"{result.stdout.decode(errors='replace')[-2000:]}")
    history.stats["verified"] += 1
    return True


def _same_file(copy, damaged):
    """A copy with two names (a run cut off while it kept the day's earlier
    copy, and a rebuild since) is damaged under both."""
    try:
        return copy == damaged or os.path.samefile(copy, damaged)
    except OSError:
        return False


def _damage(copy):
    """Changes one byte of a copy (or adds one to an empty copy); answers
    what _mend needs to put it back."""
    status = os.stat(copy)
    with open(copy, "rb") as file:
        original = file.read()
    damaged = bytes([original[0] ^ 0xFF]) + original[1:] if original else b"\0"
    with open(copy, "r+b") as file:
        file.write(damaged)
    return original, status.st_atime_ns, status.st_mtime_ns


def _mend(copy, original, atime_ns, mtime_ns):
    with open(copy, "r+b") as file:
        file.write(original)
        file.truncate(len(original))
    os.utime(copy, ns=(atime_ns, mtime_ns))


def _versions_named(report):
    """The version ids of the problem lines of a verify report."""
    named = []
    for start in PROBLEM_START.finditer(report):
        mark = VERSION_MARK.search(report, start.end())
        named.append(int(mark.group(1)) if mark else -1)
    return named


# --- rebuild ----------------------------------------------------------------

def apply_rebuild(history):
    """Deletes the catalogue and rebuilds it: every version it held is
    there again (the same copy, size and digest, of the same source folder
    and path). A run cut off may have left whole copies no version named;
    they may come back as versions too."""
    world = history.world
    before = {_version_key(world, v) for v in _versions(world)}
    if not before:
        return False
    history.model.rebuilding()
    os.unlink(world.catalogue())
    result = world.run_cli(b"rebuild", b"--", world.root)
    history.note_output(result.stdout + result.stderr)
    after = {_version_key(world, v) for v in _versions(world)}
    lost = before - after
    extra = after - before - history.model.may_come_back() if not history.model.runs_cut_off \
        else set()
    if result.returncode != 0 or lost or extra:
        raise InvariantFailure(
            "rebuild", f"exit {result.returncode}; versions lost: {_listed(lost)}; versions "
            f"that were not there: {_listed(extra)}\n"
            f"{(result.stdout + result.stderr).decode(errors='replace')[-2000:]}")
    history.model.forget_states()
    history.stats["rebuilt"] += 1
    return True


def _version_key(world, version):
    return (version.source, version.relative_path, _copy_of(world, version), version.size,
            version.md5)


def _listed(keys):
    return [f"{shown(source)} {shown(relative)} ({size} bytes)"
            for source, relative, _, size, _ in sorted(keys)[:5]]


# --- a folder restored as of a moment ---------------------------------------

def apply_mark_moment(history):
    """Marks a whole second in which no run starts: the runs before it are
    the backups of that moment, those after start a second later."""
    moment = int(time.time()) + 1
    time.sleep(max(0.0, moment - time.time()))
    history.model.mark_moment(moment)
    time.sleep(max(0.0, moment + 1.05 - time.time()))
    return True


def gen_restore_folder(rng, history):
    moments = history.model.moments
    if not moments:
        return None
    source = rng.randrange(len(history.world.sources))
    folder = b"."
    state = moments[-1].sources.get(history.world.sources[source])
    if state and rng.random() < 0.4:
        folders = sorted({os.path.dirname(relative) for relative in state.seen} - {b""})
        folder = rng.choice(folders) if folders else folder
    return ("restore_folder", rng.randrange(1 << 16), source, folder)


def apply_restore_folder(history, pick, source, folder):
    """The folder as the moment's backups saw it: each file the last
    completed run before the moment saw, with the bytes its current version
    held then, and nothing else."""
    world, model = history.world, history.model
    if not model.moments:
        return False
    moment = model.moments[pick % len(model.moments)]
    source_path = world.sources[source]
    state = moment.sources.get(source_path)
    if state is None:
        return False  # no exact state of that source folder at the moment
    target = world.new_restore_target()
    at = datetime.datetime.fromtimestamp(moment.epoch, zoneinfo.ZoneInfo(world.config["tz"]))
    result = world.run_cli(b"restore-folder", b"--at", at.strftime("%Y-%m-%d %H:%M:%S").encode(),
                           b"--", world.root, source_path, folder, target)
    history.note_output(result.stdout + result.stderr)
    restored = {relative: md5_of_file(path) for relative, path, _ in walk_files(target)}
    expected, optional = state.expected_below(folder)
    wrong = {relative: (restored.get(relative), md5) for relative, md5 in expected.items()
             if restored.get(relative) != md5}
    wrong.update({relative: (md5, None) for relative, md5 in restored.items()
                  if relative not in expected and relative not in state.unknown
                  and optional.get(relative) != md5})
    code_ok = result.returncode == 0 or (result.returncode == 1 and not restored)
    if wrong or not code_ok:
        raise InvariantFailure(
            "folder-restore", f"{shown(folder)} of {shown(source_path)} as of {at}: exit "
            f"{result.returncode}; (restored, expected) where they differ: "
            f"{ {shown(k): v for k, v in list(wrong.items())[:5]} }\n"
            f"{(result.stdout + result.stderr).decode(errors='replace')[-2000:]}")
    history.stats["folder_restored"] += 1
    return True
