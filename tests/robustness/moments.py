"""Marked moments for folder restores: for each source folder whose last
completed run was the last to record anything, what a folder restore as of
the moment must give."""

from dataclasses import dataclass, field

import catalogue


@dataclass
class SourceState:
    """What the last completed run of a source folder saw (`seen`, the files
    it found failed) and, at a marked moment, what a folder restore as of
    then must give: `expected` files with their MD5, and `optional` ones
    (failed in that run) that may be restored with that MD5 or left out."""
    seen: dict
    failed: set
    exact: bool = True  # no run of the folder since recorded anything else
    expected: dict = field(default_factory=dict)
    optional: dict = field(default_factory=dict)
    versions: dict = field(default_factory=dict)  # relative path -> current version id then
    unknown: set = field(default_factory=set)     # any content or none: their version was pruned

    def expected_below(self, folder):
        def below(relative):
            return folder == b"." or relative.startswith(folder + b"/")
        return ({r: m for r, m in self.expected.items() if below(r)},
                {r: m for r, m in self.optional.items() if below(r)})

    def forget_versions(self, ids):
        for relative, version_id in self.versions.items():
            if version_id in ids:
                self.expected.pop(relative, None)
                self.optional.pop(relative, None)
                self.unknown.add(relative)


@dataclass
class Moment:
    epoch: int
    sources: dict  # source path -> SourceState, for the folders known exactly then


def ancestors(relative):
    """The folders above a relative path, and "." for the source folder."""
    parts = relative.split(b"/")
    return [b"."] + [b"/".join(parts[:i]) for i in range(1, len(parts))]


def marked(catalogue_path, epoch, last_completed):
    """The moment `epoch` with the expected tree of each source folder known
    exactly then (`last_completed`: source path -> SourceState)."""
    with catalogue.opened(catalogue_path) as connection:
        current = {(v.source, v.relative_path): v for v in catalogue.versions(connection)
                   if v.is_current}
    sources = {}
    for source, state in last_completed.items():
        if not state.exact:
            continue
        expected = SourceState(state.seen, state.failed)
        for relative, file_state in state.seen.items():
            version = current.get((source, relative))
            if version:
                expected.versions[relative] = version.id
            if relative in state.failed or any(f in state.failed for f in ancestors(relative)):
                if version:
                    expected.optional[relative] = version.md5
            elif version and (version.size, version.modified_ns) == (file_state.size,
                                                                      file_state.mtime_ns):
                expected.expected[relative] = version.md5  # a change the run could not see
            else:
                expected.expected[relative] = file_state.md5
        sources[source] = expected
    return Moment(epoch, sources)
