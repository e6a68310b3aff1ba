"""A prune of the backup root: `kestrova-cli prune ROOT --older-than DAYS`,
now and then with --dry-run or --include-deleted, checked against the
model.

A version's age counts from the real start of its session, not from the
day the run filed it under (`--date`): every session of a history started
minutes ago, however many days its dated folders span. So DAYS is 0 most
of the time, which lets every replaced version go once its session is a
second old (the step waits for that), and otherwise a span of the run's
dated history, which must remove nothing although the dated folders are
that many days apart.

The rule: an old version goes unless it is the newest of its file in its
source folder (by the catalogue's order) or the current one; with
--include-deleted those of a deleted file go too (without it they stay,
with DAYS 0 always). A file counts as deleted when the last completed run
of its source folder did not see it; where the model cannot tell (a run
cut off since, a failed file) its last versions may go or stay."""

import calendar
import datetime
import os
import time

import catalogue
from failures import InvariantFailure, shown
from snapshots import status_of, walk_files

# The root's own files, which a prune opens, takes or writes for a while.
ROOT_FILES = {b"kestrova.db", b"kestrova.db-journal", b"kestrova.db-wal", b"kestrova.db-shm",
              b"kestrova.db.lock", b"kestrova.prune-journal"}
SESSION_MARKER = b".kestrova-session-"


def gen_prune(rng, history):
    """DAYS 0, or the days between a random session's dated folder and
    the day the history has come to."""
    days = 0
    if rng.random() < 0.25 and catalogue.ready(history.world.catalogue()):
        with catalogue.opened(history.world.catalogue()) as connection:
            filed = [s.backup_date for s in catalogue.sessions(connection)]
        if filed:
            since = datetime.date.fromisoformat(rng.choice(filed).decode())
            days = max(1, (datetime.date.fromisoformat(history.day) - since).days)
    return ("prune", days, rng.random() < 0.3, rng.random() < 0.4)


def apply_prune(history, days, dry_run, include_deleted):
    world, model = history.world, history.model
    if not catalogue.ready(world.catalogue()):
        return False
    if days == 0:
        _wait_past_last_session_start(world)
    with catalogue.opened(world.catalogue()) as connection:
        before = catalogue.versions(connection)
        filed = {s.id: s.backup_date for s in catalogue.sessions(connection)}
    must, may = _allowed(model, before, days, include_deleted)
    files_before = [path for relative, path, _ in walk_files(world.root)
                    if relative not in ROOT_FILES]
    options = [b"--dry-run"] * dry_run + [b"--include-deleted"] * include_deleted
    result = world.run_cli(b"prune", b"--older-than", b"%d" % days, *options, b"--", world.root)
    history.note_output(result.stdout + result.stderr)
    where = f"prune --older-than {days} {b' '.join(options).decode()}".strip()
    if result.returncode != 0:
        raise InvariantFailure("prune-failed", f"{where}: exit {result.returncode}\n"
                               f"{result.stderr.decode(errors='replace')[-2000:]}")
    printed, summary = _printed_versions(result.stdout, [must, may, set(before)], filed)
    _check_chosen(where, printed, must, may, summary, dry_run, result.stdout)

    printed_ids = {v.id for v in printed}
    survivors = [v for v in before if v.id not in printed_ids]
    with catalogue.opened(world.catalogue()) as connection:
        after = catalogue.versions(connection)
    if after != (before if dry_run else survivors):
        raise InvariantFailure(
            "prune-catalogue", f"{where}: the catalogue lost versions "
            f"{sorted({v.id for v in before} - {v.id for v in after})}, the tool printed "
            f"{sorted(printed_ids)}")
    key = _path_key(world)
    kept_copies = {key(_copy_of(world, v)) for v in survivors}
    gone_copies = {key(copy): copy for copy in (_copy_of(world, v) for v in printed)
                   if key(copy) not in kept_copies}
    _check_copy_count(where, summary, len(gone_copies))
    if dry_run:
        _check_files(where, files_before, {}, None, key)
        return True
    _check_files(where, files_before, gone_copies, kept_copies, key)
    model.forget_pruned(printed, [(v, copy) for v in printed
                                  if key(copy := _copy_of(world, v)) in kept_copies])
    history.stats["pruned versions"] += len(printed)
    return True


def _wait_past_last_session_start(world):
    """Until every session started a whole second ago: the catalogue's
    times are whole seconds, so a session of this second is not older
    than 0 days yet."""
    with catalogue.opened(world.catalogue()) as connection:
        latest = catalogue.latest_session_start(connection)
    if latest:
        started = calendar.timegm(time.strptime(latest.decode(), "%Y-%m-%d %H:%M:%S"))
        time.sleep(max(0.0, started + 1.05 - time.time()))


def _allowed(model, versions, days, include_deleted):
    """The versions the rule removes for sure, and those it may remove
    (where the model does not know whether the file was deleted)."""
    must, may = set(), set()
    if days > 0:
        return must, may  # every session of the history started less than a day ago
    groups = {}
    for version in versions:
        groups.setdefault((version.file_id, version.source), []).append(version)
    for (_, source), group in groups.items():
        newest = max(group, key=catalogue.Version.newest_first_key)
        deleted = model.deleted_now(source, group[0].relative_path)
        for version in group:
            if version is not newest and not version.is_current:
                must.add(version)
            elif include_deleted and deleted:
                must.add(version)
            elif include_deleted and deleted is None:
                may.add(version)
    return must, may


def _printed_versions(stdout, groups, filed):
    """The versions whose lines the tool printed (relative path, source
    folder, the session's day, size), and the rest of its output. A path
    may hold a line feed or a tab, so lines are matched, not split; of two
    versions with the same line, one of an earlier group counts first."""
    lines, seen = [], set()
    for group in groups:
        for v in sorted(group - seen, key=_by_id):
            line = b"%s\t%s\t%s\t%d\n" % (v.relative_path, v.source, filed[v.session_id], v.size)
            lines.append((line, v))
        seen |= group
    printed, at = [], 0
    while match := next((entry for entry in lines if stdout.startswith(entry[0], at)), None):
        lines.remove(match)
        printed.append(match[1])
        at += len(match[0])
    return printed, stdout[at:]


def _by_id(version):
    return version.id


def _check_chosen(where, printed, must, may, summary, dry_run, stdout):
    counted = b"%s %d version(s) " % (b"Would remove" if dry_run else b"Removed", len(printed))
    if must <= set(printed) <= must | may and summary.startswith(counted) and (
            summary.count(b"\n") == 1):
        return
    beyond = [f"{v.id} ({shown(v.relative_path)} of {shown(v.source)})"
              for v in sorted(set(printed) - must - may, key=_by_id)]
    raise InvariantFailure(
        "prune-versions", f"{where}: printed {len(printed)} versions; beyond the rule: {beyond}; "
        f"left out of those it removes: {sorted(v.id for v in must - set(printed))}\n"
        f"{stdout.decode(errors='replace')[-2000:]}")


def _check_copy_count(where, summary, expected):
    if not any(b" %s %d copy file(s)" % (verb, expected) in summary
               for verb in (b"delete", b"deleted")):
        raise InvariantFailure("prune-copies", f"{where}: {expected} copy file(s) only the "
                               f"removed versions named; the tool said "
                               f"{summary.decode(errors='replace').strip()}")


def _check_files(where, files_before, gone_copies, kept_copies, key):
    """The copies only the removed versions named (`gone_copies`: key ->
    path) are gone; every other file below the root is still there, but the
    session markers of folders that hold none of the `kept_copies` (None:
    no marker may go)."""
    for copy in gone_copies.values():
        if status_of(copy) is not None:
            raise InvariantFailure("prune-copies", f"{where}: {shown(copy)} stayed, though only "
                                   f"removed versions named it")
    kept_folders = {os.path.dirname(copy) for copy in kept_copies or ()}
    for path in files_before:
        if key(path) in gone_copies or status_of(path) is not None:
            continue
        folder = key(os.path.dirname(path))
        if kept_copies is not None and os.path.basename(path).startswith(SESSION_MARKER) and (
                not any(kept == folder or kept.startswith(folder + b"/")
                        for kept in kept_folders)):
            continue
        raise InvariantFailure("prune-copies", f"{where}: {shown(path)} is gone, though no "
                               f"removed version alone named it")


def _copy_of(world, version):
    return world.copy_path_now(version.folder) + b"/" + version.relative_path


def _path_key(world):
    """How paths below the root compare: as bytes, or without case on exFAT
    (the root's own path aside, which lies on a file system that tells
    case)."""
    if world.config["root_kind"] != "exfat":
        return lambda path: path

    def folded(path):
        text = path[len(world.root):].decode("utf-8", "surrogateescape")
        return "".join(c.lower() if len(c.lower()) == 1 else c for c in text).encode(
            "utf-8", "surrogateescape")
    return folded
