"""The steps that drive kestrova-cli: backups (the same day or a later one),
a backup killed with SIGKILL at a random moment, a restore of a random
version, and moving the backup root. Each checks what its own outcome must
be; the invariants of every step follow in history.py.

Steps of commands that the tool does not have yet (verify, prune, a
catalogue deleted and rebuilt, a folder restored as of a moment) are added
here as further kinds: a `gen_...` that picks the step's values from the
world, an `apply_...` that runs it and checks its outcome against the model,
and an entry in step_kinds.KINDS with `needs` naming the command the tool
must offer (`kestrova-cli --help` is read once per run)."""

import datetime
import hashlib
import os
import stat
import time

import catalogue
import source_steps
from failures import InvariantFailure, shown
from snapshots import is_file, md5_of_file


def next_day(day, rng):
    """The same day most of the time, else one or two days later."""
    if rng.random() < 0.75:
        return day
    date = datetime.date.fromisoformat(day) + datetime.timedelta(days=rng.randint(1, 2))
    return date.isoformat()


def _last_session(world):
    if not catalogue.ready(world.catalogue()):
        return 0
    with catalogue.opened(world.catalogue()) as connection:
        sessions = catalogue.sessions(connection)
    return sessions[-1].id if sessions else 0


def apply_backup(history, source, day):
    world, model = history.world, history.model
    path = world.sources[source]
    seen = model.source_snapshot(path)
    before = _last_session(world)
    result = world.run_cli(*world.backup_arguments(path, day))
    history.note_output(result.stderr)
    model.check_backup(path, seen, result.returncode, result.stderr, before)
    return True


def apply_kill_backup(history, source, day, delay_us):
    world, model = history.world, history.model
    path = world.sources[source]
    seen = model.source_snapshot(path)
    before = _last_session(world)
    code, stderr = world.kill_cli_after(world.backup_arguments(path, day), delay_us)
    history.note_output(stderr)
    if code is None:
        model.run_cut_off(path)
        history.stats["killed"] += 1
    else:
        model.check_backup(path, seen, code, stderr, before)
    return True


def gen_busy_backup(rng, history, day):
    """A backup during which a program keeps saving one of the source's
    files (each time a new file renamed over it, as editors save), from a
    random moment until the run ends."""
    world = history.world
    source = rng.randrange(len(world.sources))
    files = [relative for relative, is_folder in source_steps.entries(world, source)
             if not is_folder]
    if not files:
        return None
    relative = rng.choice(files)
    size = os.path.getsize(world.sources[source] + b"/" + relative)
    if rng.random() < 0.3:
        size = source_steps.random_size(rng)
    return ("busy_backup", source, day, relative, rng.getrandbits(32), size,
            round(10 ** rng.uniform(2, 4)))


def apply_busy_backup(history, source, day, relative, seed, size, delay_us):
    """The saved file's copy may hold any of the contents it had during the
    run; the other files are checked as after any backup."""
    world, model = history.world, history.model
    path = world.sources[source]
    seen = model.source_snapshot(path)
    before = _last_session(world)
    file = path + b"/" + relative
    saved = set()

    def keep_saving(child):
        replacement = world.base + b"/replacement"
        count = 0
        while child.poll() is None and is_file(file):
            data = source_steps.content(seed + count, size)
            source_steps.write_file(replacement, data)
            os.rename(replacement, file)
            saved.add(hashlib.md5(data).hexdigest())
            count += 1
            time.sleep(0.0005)
        return count

    saves, code, stderr = world.run_cli_while(world.backup_arguments(path, day), delay_us,
                                              keep_saving)
    history.note_output(stderr)
    history.stats["saves_during_runs"] += saves
    model.known[file].update(saved)
    changed = {relative: saved | ({seen[relative].md5} if relative in seen else set())}
    model.check_backup(path, seen, code, stderr, before, changed=changed if saved else None)
    return True


def gen_restore(rng, history):
    """A random version of a random file that some source folder of this
    run recorded; now and then restored over the file in its source."""
    world = history.world
    if not catalogue.ready(world.catalogue()):
        return None
    with catalogue.opened(world.catalogue()) as connection:
        pairs = sorted({(v.source, v.relative_path) for v in catalogue.versions(connection)})
    if not pairs:
        return None
    source_path, relative = rng.choice(pairs)
    return ("restore", world.sources.index(source_path), relative, rng.randrange(1 << 16),
            rng.random() < 0.3)


def _listed_versions(history, source_path, relative):
    """The tool's list of versions, checked against the catalogue's."""
    world = history.world
    # "--" before the positionals: a relative path may begin with a dash.
    result = world.run_cli(b"versions", b"--source", source_path, b"--", world.root, relative)
    with catalogue.opened(world.catalogue()) as connection:
        recorded = [v for v in catalogue.versions(connection)
                    if v.source == source_path and v.relative_path == relative]
    recorded.sort(key=catalogue.Version.newest_first_key, reverse=True)
    if not recorded:
        if result.returncode == 0:
            raise InvariantFailure("versions-listing", f"{shown(relative)} has no versions from "
                                   f"{shown(source_path)}, but the tool listed some")
        return []
    if result.returncode != 0:
        raise InvariantFailure("versions-listing", f"exit {result.returncode} for "
                               f"{shown(relative)}: {result.stderr.decode(errors='replace')}")
    rows = [line.split(b"\t") for line in result.stdout.splitlines()]
    listed = [(int(row[0]), int(row[3]), row[4].decode(), row[5]) for row in rows]
    expected = [(v.id, v.size, v.md5 or "-", b"current" if v.is_current else b"previous")
                for v in recorded]
    if listed != expected:
        raise InvariantFailure("versions-listing", f"{shown(relative)}: the tool listed "
                               f"{listed}, the catalogue holds {expected}")
    return recorded


def _safe_to_restore_into(top, relative):
    """True when a restore below `top` can write `relative`: every folder
    on the way is a folder or missing, and the file itself a file or missing."""
    parts = relative.split(b"/")
    path = top
    for index, part in enumerate(parts):
        path += b"/" + part
        try:
            mode = os.lstat(path).st_mode
        except FileNotFoundError:
            return True
        last = index == len(parts) - 1
        if (last and not stat.S_ISREG(mode)) or (not last and not stat.S_ISDIR(mode)):
            return False
    return True


def apply_restore(history, source, relative, pick, into_source):
    world = history.world
    if not catalogue.ready(world.catalogue()):
        return False
    source_path = world.sources[source]
    recorded = _listed_versions(history, source_path, relative)
    if not recorded:
        return False
    version = recorded[pick % len(recorded)]
    into_source = into_source and os.path.isdir(source_path) and _safe_to_restore_into(
        source_path, relative)
    target = source_path if into_source else world.new_restore_target()
    result = world.run_cli(b"restore", b"--source", source_path, b"--", world.root, relative,
                           b"%d" % version.id, target)
    history.note_output(result.stderr)
    where = f"version {version.id} of {shown(relative)} into {shown(target)}"
    if result.returncode != 0:
        raise InvariantFailure("restore-failed", f"{where}: exit {result.returncode}\n"
                               f"{result.stderr.decode(errors='replace')[-2000:]}")
    restored = target + b"/" + relative
    if not os.path.isfile(restored) or os.path.islink(restored):
        raise InvariantFailure("restore-bytes", f"{where}: no file restored")
    size = os.path.getsize(restored)
    if size != version.size or (version.md5 and md5_of_file(restored) != version.md5):
        raise InvariantFailure("restore-bytes", f"{where}: {size} bytes, MD5 "
                               f"{md5_of_file(restored)}; recorded {version.size}, {version.md5}")
    leftovers = [name for name in os.listdir(os.path.dirname(restored)) if b".kvtmp-" in name]
    if leftovers:
        raise InvariantFailure("leftover-temporary", f"{where}: left {leftovers}")
    history.stats["restored"] += 1
    return True


def apply_move_root(history):
    if not os.path.isdir(history.world.root):
        return False
    history.world.move_root()
    return True
