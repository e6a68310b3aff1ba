"""Every kind of step: how often the generator picks it, how it is chosen
and how it is applied. A step is a tuple (kind, values...); applying it
answers whether it did anything."""

import calendar
import datetime
import functools
import zoneinfo
from dataclasses import dataclass
from typing import Callable

import engine_steps
import prune_steps
import source_steps
import trust_steps


@dataclass(frozen=True)
class Kind:
    weight: int
    generate: Callable  # (rng, history) -> step tuple or None
    apply: Callable     # (history, *values) -> bool
    touches_root: bool = False
    needs: str | None = None  # a command the tool must offer


def _on_source(gen, apply):
    """A kind that works on one random source folder."""
    return (lambda rng, history: gen(rng, history.world, rng.randrange(len(history.world.sources))),
            lambda history, *values: apply(history.world, *values))


def _gen_backup(rng, history):
    history.day = engine_steps.next_day(history.day, rng)
    return ("backup", rng.randrange(len(history.world.sources)), history.day)


def _gen_kill_backup(rng, history):
    history.day = engine_steps.next_day(history.day, rng)
    # From 0.1 ms to 50 ms after the start: a run of this size takes a few
    # to some tens of milliseconds, so kills land in every part of it.
    return ("kill_backup", rng.randrange(len(history.world.sources)), history.day,
            round(10 ** rng.uniform(2, 4.7)))


def _gen_busy_backup(rng, history):
    history.day = engine_steps.next_day(history.day, rng)
    return engine_steps.gen_busy_backup(rng, history, history.day)


def _gen_set_mtime(rng, history):
    source = rng.randrange(len(history.world.sources))
    return source_steps.gen_set_mtime(rng, history.world, source,
                                      daylight_changes(history.world.config["tz"]))


KINDS = {
    "create": Kind(14, *_on_source(source_steps.gen_create, source_steps.apply_create)),
    "mkdir": Kind(3, *_on_source(source_steps.gen_mkdir, source_steps.apply_mkdir)),
    "overwrite": Kind(10, *_on_source(source_steps.gen_overwrite, source_steps.apply_overwrite)),
    "append": Kind(5, *_on_source(source_steps.gen_append, source_steps.apply_append)),
    "truncate": Kind(4, *_on_source(source_steps.gen_truncate, source_steps.apply_truncate)),
    "rename": Kind(5, *_on_source(source_steps.gen_rename, source_steps.apply_rename)),
    "delete": Kind(4, *_on_source(source_steps.gen_delete, source_steps.apply_delete)),
    "swap": Kind(3, *_on_source(source_steps.gen_swap, source_steps.apply_swap)),
    "case_rename": Kind(3, *_on_source(source_steps.gen_case_rename,
                                       source_steps.apply_case_rename)),
    "sparse": Kind(2, *_on_source(source_steps.gen_sparse, source_steps.apply_sparse)),
    "nudge_mtime": Kind(5, *_on_source(source_steps.gen_nudge_mtime,
                                       source_steps.apply_nudge_mtime)),
    "set_mtime": Kind(3, _gen_set_mtime,
                      lambda history, *values: source_steps.apply_set_mtime(history.world,
                                                                            *values)),
    "ensure_source": Kind(2, *_on_source(source_steps.gen_ensure_source,
                                         source_steps.apply_ensure_source)),
    "backup": Kind(22, _gen_backup, engine_steps.apply_backup, touches_root=True),
    "kill_backup": Kind(4, _gen_kill_backup, engine_steps.apply_kill_backup, touches_root=True),
    "busy_backup": Kind(4, _gen_busy_backup, engine_steps.apply_busy_backup, touches_root=True),
    "restore": Kind(6, engine_steps.gen_restore, engine_steps.apply_restore, touches_root=True),
    "move_root": Kind(1, lambda rng, history: ("move_root",), engine_steps.apply_move_root,
                      touches_root=True),
    "verify": Kind(2, trust_steps.gen_verify, trust_steps.apply_verify, touches_root=True,
                   needs="verify"),
    "rebuild": Kind(2, lambda rng, history: ("rebuild",), trust_steps.apply_rebuild,
                    touches_root=True, needs="rebuild"),
    "prune": Kind(2, prune_steps.gen_prune, prune_steps.apply_prune, touches_root=True,
                  needs="prune"),
    "mark_moment": Kind(1, lambda rng, history: ("mark_moment",), trust_steps.apply_mark_moment,
                        needs="restore-folder"),
    "restore_folder": Kind(2, trust_steps.gen_restore_folder, trust_steps.apply_restore_folder,
                           touches_root=True, needs="restore-folder"),
}


def available_kinds(usage_text):
    """The kinds whose command the tool offers, by its usage text."""
    return {name: kind for name, kind in KINDS.items()
            if kind.needs is None or f"kestrova-cli {kind.needs} " in usage_text}


def generate(rng, history, kinds):
    """The next step: a kind by weight, then its values; a kind with
    nothing to work on gives way to another draw."""
    names = list(kinds)
    weights = [kinds[name].weight for name in names]
    while True:
        step = kinds[rng.choices(names, weights)[0]].generate(rng, history)
        if step:
            return step


def apply(history, step):
    return KINDS[step[0]].apply(history, *step[1:])


@functools.cache
def daylight_changes(zone_name, year=2024):
    """The instants (ns since the epoch) at which the zone's offset changes
    in `year`; for a zone without changes, Europe/Berlin's."""
    zone = zoneinfo.ZoneInfo(zone_name)
    start = calendar.timegm((year, 1, 1, 0, 0, 0))
    changes = []
    previous = None
    for hour in range(0, 366 * 24):
        instant = start + hour * 3600
        offset = datetime.datetime.fromtimestamp(instant, zone).utcoffset()
        if previous is not None and offset != previous:
            changes.append(instant * 10**9)
        previous = offset
    return tuple(changes) or daylight_changes("Europe/Berlin", year)
