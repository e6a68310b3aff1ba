"""One history: a world, a list of steps applied in turn, and the
invariants checked after each. A history is either generated from a seed
(each step chosen from the world as it is) or replayed from a list."""

import random
import time
import traceback
from collections import Counter
from dataclasses import dataclass, field

import step_kinds
from failures import InvariantFailure
from invariants import Model
from world import World

START_DAY = "2024-03-29"  # two days before Europe's change to summer time


@dataclass
class Outcome:
    steps: list
    failure: InvariantFailure | None = None
    failed_at: int | None = None  # index into steps
    seconds: float = 0.0
    stats: Counter = field(default_factory=Counter)
    last_output: bytes = b""
    kept_world: bytes | None = None  # the world's folder, kept after a failure when asked


class History:
    def __init__(self, config, cli):
        self.config = config
        self.world = World(config, cli)
        self.model = Model(self.world)
        self.day = START_DAY
        self.stats = Counter()
        self.last_output = b""

    def note_output(self, stderr):
        self.last_output = stderr

    def close(self, keep=False):
        self.world.close(keep)

    def step(self, step):
        """Applies one step and checks every invariant after it."""
        kind = step_kinds.KINDS[step[0]]
        if step_kinds.apply(self, step):
            self.stats[step[0]] += 1
        else:
            self.stats["skipped"] += 1
        self.model.observe_sources()
        self.model.check_catalogue()
        if kind.touches_root:
            self.model.check_no_leftovers()


def _run(config, cli, next_step, keep_world=False):
    """Runs steps from `next_step(history, index)` (None ends the list)."""
    started = time.monotonic()
    history = History(config, cli)
    steps = []
    outcome = Outcome(steps)
    try:
        history.model.observe_sources()
        while True:
            try:
                step = next_step(history, len(steps))
                if step is None:
                    break
                steps.append(step)
                history.step(step)
            except InvariantFailure as failure:
                outcome.failure, outcome.failed_at = failure, len(steps) - 1
                break
            except Exception as error:  # a fault of the harness itself, kept apart
                outcome.failure = InvariantFailure(f"harness-{type(error).__name__}",
                                                   traceback.format_exc())
                outcome.failed_at = max(len(steps) - 1, 0)
                break
    finally:
        outcome.stats = history.stats + history.model.observations
        outcome.last_output = history.last_output
        keep = keep_world and outcome.failure is not None
        outcome.kept_world = history.world.base if keep else None
        history.close(keep)
        outcome.seconds = time.monotonic() - started
    return outcome


def generated(config, cli, seed, step_count, kinds):
    rng = random.Random(seed)
    return _run(config, cli, lambda history, index: step_kinds.generate(rng, history, kinds)
                if index < step_count else None)


def replayed(config, cli, steps, keep_world=False):
    return _run(config, cli, lambda history, index: steps[index] if index < len(steps) else None,
                keep_world)
