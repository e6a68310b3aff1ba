"""Shortens a failing list of steps: drops runs of steps, from halves down
to single steps, as long as the list still breaks the same invariant."""

import time

import history


def shrink(config, cli, steps, kind, seconds, log=lambda text: None):
    """The shortest list found within `seconds` that still fails with
    `kind`, and the outcome of its last replay."""
    deadline = time.monotonic() + seconds
    best = list(steps)
    best_outcome = None
    chunk = max(1, len(best) // 2)
    while True:
        removed = False
        start = 0
        while start < len(best) and time.monotonic() < deadline:
            candidate = best[:start] + best[start + chunk:]
            outcome = history.replayed(config, cli, candidate)
            if outcome.failure and outcome.failure.kind == kind:
                best = candidate[:outcome.failed_at + 1]
                best_outcome = outcome
                removed = True
                log(f"  shortened to {len(best)} steps")
            else:
                start += chunk
        if time.monotonic() >= deadline:
            log("  (shrinking stopped: out of time)")
            break
        if not removed:
            if chunk == 1:
                break
            chunk = max(1, chunk // 2)
    return best, best_outcome
