"""The run's own model of what the backup must hold, and the invariants
checked against the catalogue (through SQL on its documented tables), the
copies below the backup root and the command-line tool.

The model knows every content each source path has held (from snapshots of
the source folders after every step) and, at each completed backup, the
snapshot that backup saw. It never reads the engine's private state.
"""

import os
import stat
from collections import Counter, defaultdict

import catalogue
import moments
from failures import InvariantFailure, shown
from moments import SourceState, ancestors
from snapshots import Digests, is_folder, names_below, snapshot, status_of

TEMPORARY_MARK = b".kvtmp-"
CASE_PROBE = b".kestrova-case-probe-"


def _copied_again(recorded_now, by_path, session_id):
    """How many files the run copied although the version recorded last
    for them (not a version of this run) has their size, exact time and
    content: work without need, though nothing is lost. Counted, not an
    invariant."""
    count = 0
    for relative, recorded in recorded_now.items():
        earlier = [v for v in by_path[relative] if v.session_id < session_id]
        if earlier:
            last = max(earlier, key=lambda v: v.id)
            count += any((last.size, last.modified_ns, last.md5) ==
                         (v.size, v.modified_ns, v.md5) for v in recorded)
    return count


class Model:
    def __init__(self, world):
        self.world = world
        self.source_digests = Digests(trust_ctime=True)
        self.copy_digests = Digests(trust_ctime=world.config["root_kind"] != "exfat")
        self.known = defaultdict(set)  # absolute source path -> every MD5 it held
        self.sources_now = {}
        # A run was killed; its unfinished copies stay until the next run
        # that takes the lock settles it.
        self.unsettled_kill = False
        # What is worth counting but breaks no invariant.
        self.observations = Counter()
        self.runs_cut_off = False  # ever: whole copies no version names may lie about
        self.last_completed = {}   # source path -> SourceState
        self.moments = []          # marked moments, for folder restores
        # Source folders whose deletion marks the catalogue may hold
        # otherwise than their last completed run saw.
        self.deletions_unknown = set()
        # (source, relative path, copy below the root, size, MD5) of pruned
        # versions whose copy another version still names.
        self.pruned_but_named = set()
        # Temporary files of runs cut off before a rebuild, relative to the
        # root: the rebuilt catalogue records those runs as sessions like any
        # other, so no later run settles them (a known limit, no loss).
        self.left_by_rebuilt_runs = set()

    def run_cut_off(self, source):
        self.unsettled_kill = True
        self.runs_cut_off = True
        self.deletions_unknown.add(source)
        if source in self.last_completed:
            self.last_completed[source].exact = False  # it may have recorded versions

    def forget_states(self):
        """A rebuilt catalogue knows no deletions: no source folder's state
        is known exactly until its next run."""
        self.moments.clear()
        self.deletions_unknown.update(self.world.sources)
        for state in self.last_completed.values():
            state.exact = False

    def deleted_now(self, source, relative):
        """Whether the catalogue holds `relative` of `source` as deleted:
        True when the folder's last completed run did not see it. None when
        not known: no such run, a run cut off or a rebuild since, or the
        file (or a folder above it) failed in that run."""
        state = self.last_completed.get(source)
        if state is None or source in self.deletions_unknown:
            return None
        if relative in state.failed or any(f in state.failed for f in ancestors(relative)):
            return None
        return relative not in state.seen

    def forget_pruned(self, versions, still_named):
        """After a prune removed `versions`: a folder restore as of a moment
        may give any content or none for a file whose version of then went,
        and a rebuild may bring back a removed version whose copy another
        version still names (`still_named`: (version, its copy) pairs)."""
        ids = {version.id for version in versions}
        for moment in self.moments:
            for state in moment.sources.values():
                state.forget_versions(ids)
        for version, copy in still_named:
            self.pruned_but_named.add((version.source, version.relative_path,
                                       copy[len(self.world.root):], version.size, version.md5))

    def may_come_back(self):
        """The version keys (as trust_steps gives them) that a rebuild may
        bring back after a prune."""
        return {(source, relative, self.world.root + copy, size, md5)
                for source, relative, copy, size, md5 in self.pruned_but_named}

    def mark_moment(self, epoch):
        """Notes what a folder restore as of `epoch` must give."""
        if catalogue.ready(self.world.catalogue()):
            self.moments.append(moments.marked(self.world.catalogue(), epoch,
                                               self.last_completed))

    # --- the sources -----------------------------------------------------

    def observe_sources(self):
        top = self.world.base + b"/src"
        self.sources_now = snapshot(top, self.source_digests)
        for relative, state in self.sources_now.items():
            if TEMPORARY_MARK in relative:
                raise InvariantFailure("leftover-temporary",
                                       f"a temporary file of ours in a source: {shown(relative)}")
            self.known[top + b"/" + relative].add(state.md5)

    def source_snapshot(self, source):
        """The files of one source folder as they are now."""
        prefix = source[len(self.world.base + b"/src/"):] + b"/"
        return {relative[len(prefix):]: state for relative, state in self.sources_now.items()
                if relative.startswith(prefix)}

    # --- after every step ------------------------------------------------

    def check_catalogue(self):
        """Integrity, every version's copy and digest, the current marks."""
        if not catalogue.ready(self.world.catalogue()):
            return [], []
        with catalogue.opened(self.world.catalogue()) as connection:
            tables = catalogue.tables(connection)
            if missing := catalogue.TABLES - tables:
                raise InvariantFailure("partial-catalogue", f"tables missing: {sorted(missing)}")
            problems = catalogue.integrity(connection)
            if problems != [b"ok"]:
                raise InvariantFailure("integrity", b"; ".join(problems[:5]).decode(errors="replace"))
            sessions = catalogue.sessions(connection)
            versions = catalogue.versions(connection)
        known_sources = set(self.world.sources)
        for session in sessions:
            if session.source not in known_sources:
                raise InvariantFailure("unknown-source",
                                       f"session {session.id} of {shown(session.source)}")
        self._check_copies(versions)
        self._check_current_marks(versions)
        return sessions, versions

    def _check_copies(self, versions):
        root = os.path.realpath(self.world.root)
        real_folders = {}
        for version in versions:
            folder = self.world.copy_path_now(version.folder)
            copy = folder + b"/" + version.relative_path
            where = f"version {version.id} of {shown(version.relative_path)} ({shown(copy)})"
            status = status_of(copy)
            if status is None or not stat.S_ISREG(status.st_mode):
                raise InvariantFailure("copy-missing", f"{where}: no regular file there")
            parent = os.path.dirname(copy)
            if parent not in real_folders:
                real_folders[parent] = os.path.realpath(parent)
            if not (real_folders[parent] + b"/").startswith(root + b"/"):
                raise InvariantFailure("copy-outside-root", where)
            if status.st_size != version.size:
                raise InvariantFailure("copy-size", f"{where}: {status.st_size} bytes, "
                                       f"recorded {version.size}")
            if version.md5 is None:
                continue
            digest = self.copy_digests.of(copy, status)
            if digest != version.md5:
                raise InvariantFailure("copy-digest", f"{where}: MD5 {digest}, recorded "
                                       f"{version.md5}")
            if version.md5 not in self.known[version.source + b"/" + version.relative_path]:
                raise InvariantFailure("content-never-in-source",
                                       f"{where}: MD5 {version.md5} was never the content of "
                                       f"{shown(version.source + b'/' + version.relative_path)}")

    @staticmethod
    def _check_current_marks(versions):
        current = defaultdict(int)
        for version in versions:
            current[(version.relative_path, version.source)] += version.is_current
        for (relative, source), count in current.items():
            if count != 1:
                raise InvariantFailure("current-mark", f"{count} current versions of "
                                       f"{shown(relative)} from {shown(source)}")

    def check_no_leftovers(self):
        """After a run that settled the catalogue, no temporary file of ours
        (a copy's, or the case probe of a copy folder) is left in the backup
        root."""
        if self.unsettled_kill:
            return
        for path in self.leftovers():
            if os.path.relpath(path, self.world.root) not in self.left_by_rebuilt_runs:
                raise InvariantFailure("leftover-temporary", f"left in the backup root: {shown(path)}")

    def leftovers(self):
        """The temporary files of ours below the backup root."""
        for path in names_below(self.world.root):
            name = os.path.basename(path)
            if TEMPORARY_MARK in name or name.startswith(CASE_PROBE):
                yield path

    def rebuilding(self):
        """Before a rebuild: what runs cut off and not yet settled left
        stays for good."""
        if self.unsettled_kill:
            self.left_by_rebuilt_runs |= {os.path.relpath(path, self.world.root)
                                          for path in self.leftovers()}
        self.unsettled_kill = False

    # --- a backup that ran -----------------------------------------------

    def check_backup(self, source, seen, code, stderr, last_session_before, changed=None):
        """`seen`: the source's files when the run started. `code`: the
        tool's exit status. `changed`: files replaced while the run went on
        (relative path -> the MD5s of every content they had meanwhile): their
        copy may hold any of them, and the run need not have seen the last."""
        changed = changed or {}
        with catalogue.opened(self.world.catalogue()) as connection:
            new_sessions = [s for s in catalogue.sessions(connection)
                            if s.id > last_session_before]
            session = new_sessions[-1] if new_sessions else None
            failed = catalogue.failed_files(connection, session.id) if session else {}
            versions = [v for v in catalogue.versions(connection) if v.source == source]
        self.unsettled_kill = False
        tail = stderr.decode(errors="replace")[-3000:]
        if not is_folder(source):
            if code != 1 or new_sessions:
                raise InvariantFailure("missing-source", f"exit {code} and {len(new_sessions)} "
                                       f"session(s) for a source that is not a folder\n{tail}")
            return
        if code not in (0, 3):
            raise InvariantFailure("backup-failed", f"exit {code}\n{tail}")
        if len(new_sessions) != 1 or session.source != source or session.status != b"completed":
            raise InvariantFailure("session", f"new sessions {new_sessions}\n{tail}")
        if (code == 3) != bool(failed):
            raise InvariantFailure("exit-code", f"exit {code} with {len(failed)} failed file(s)\n"
                                   f"{tail}")
        recorded_now = defaultdict(list)
        for version in versions:
            if version.session_id == session.id:
                recorded_now[version.relative_path].append(version)
        for relative, recorded in recorded_now.items():
            state = seen.get(relative)
            for version in recorded:
                if relative in changed and version.md5 in changed[relative]:
                    continue
                if state is None or (version.md5, version.size, version.modified_ns) != (
                        state.md5 if version.md5 else None, state.size, state.mtime_ns):
                    raise InvariantFailure(
                        "recorded-other-content",
                        f"session {session.id} recorded {shown(relative)} as {version} but the "
                        f"source held {state}")
        by_path = defaultdict(list)
        for version in versions:
            if version.session_id <= session.id:
                by_path[version.relative_path].append(version)
        self.observations["copied again unchanged"] += _copied_again(recorded_now, by_path,
                                                                         session.id)
        for relative, state in seen.items():
            if relative in changed:
                continue
            stored = by_path.get(relative, [])
            if any(version.md5 == state.md5 for version in stored):
                continue
            if relative in failed or any(folder in failed for folder in ancestors(relative)):
                continue
            # The version the run compared the file with: the one recorded
            # last before it.
            earlier = [v for v in stored if v.session_id < session.id]
            last = max(earlier, key=lambda v: v.id, default=None)
            if last and (last.size, last.modified_ns) == (state.size, state.mtime_ns):
                continue  # same size and exact time: a change the design cannot see
            raise InvariantFailure(
                "unrecorded-content",
                f"{shown(relative)} ({state}) of {shown(source)} is not recorded by completed "
                f"session {session.id} (exit {code}); last earlier version: {last}\n{tail}")
        self._check_current_versions(source, seen, changed, failed, versions, session.id, tail)
        self.last_completed[source] = SourceState(seen, set(failed), exact=not changed)
        self.deletions_unknown.discard(source)

    @staticmethod
    def _check_current_versions(source, seen, changed, failed, versions, session_id, tail):
        """The current version of each file the run saw holds what the file
        held, or at least has its size and exact time (a change the design
        cannot see): restoring the current version gives the file as this
        backup found it."""
        current = {v.relative_path: v for v in versions if v.is_current}
        for relative, state in seen.items():
            if (relative in changed or relative in failed
                    or any(folder in failed for folder in ancestors(relative))):
                continue
            version = current.get(relative)
            if version and (version.md5 == state.md5 or (version.size, version.modified_ns) == (
                    state.size, state.mtime_ns)):
                continue
            raise InvariantFailure(
                "current-version",
                f"after completed session {session_id} the current version of "
                f"{shown(relative)} of {shown(source)} is {version}, but the file held {state}"
                f"\n{tail}")

