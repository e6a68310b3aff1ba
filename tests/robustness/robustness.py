#!/usr/bin/env python3
"""The random-action robustness run: seeded histories of source folders,
backups, killed backups, restores and a moving backup root, driven through
the real kestrova-cli on real folders, with the invariants checked after
every step (see invariants.py and docs/DEVELOPING.md).

A failure prints the seed, the step and the list of steps shortened to the
smallest that still fails, as a script that reproduces it (also written to
--out). Exit status 0 when every seed passed, 1 on a failure, 77 when the
only root kind asked for cannot be had here.
"""

import argparse
import concurrent.futures
import os
import random
import signal
import subprocess
import sys
import time
from collections import Counter

import exfat_drive
import history
import reproduction
import shrink
import step_kinds

ZONES = ["Europe/Berlin", "America/New_York", "Australia/Lord_Howe", "UTC"]
SKIPPED = 77


def config_for(seed, root_kind):
    """Two or three source folders, the third nested in the first more
    often than not; a time zone with daylight saving most of the time; for
    half the seeds, a flush (and the recording of what it covered) every
    2 ms while copying, so that runs of a few ms record while they copy."""
    rng = random.Random(f"config {seed}")
    sources = ["a", "b"]
    if rng.random() < 0.75:
        sources.append("a/c" if rng.random() < 0.7 else "c")
    config = {"seed": seed, "root_kind": root_kind, "sources": sources, "tz": rng.choice(ZONES)}
    if rng.random() < 0.5:
        config["flush_ms"] = 2
    return config


def usage_text(cli):
    return subprocess.run([cli, "--help"], capture_output=True, text=True).stdout


_ending = False


def _end_on_terminate():
    """A process told to end (ctest's time limit, a kill of the run) unwinds,
    so that each world unmounts its drive and removes its folders, and
    begins no further seed."""
    def end(*_):
        global _ending
        _ending = True
        sys.exit(1)
    signal.signal(signal.SIGTERM, end)


def run_seed(cli, seed, root_kind, steps, out, shrink_seconds, left_out=(), mirror_tool=None):
    """Runs one seed; answers (seed, root kind, outcome, report text)."""
    if _ending:
        sys.exit(1)
    config = config_for(seed, root_kind)
    if mirror_tool:
        config["mirror_tool"] = mirror_tool
    kinds = {name: kind for name, kind in step_kinds.available_kinds(usage_text(cli)).items()
             if name not in left_out}
    outcome = history.generated(config, cli, seed, steps, kinds)
    flushes = f", a flush every {config['flush_ms']} ms" if "flush_ms" in config else ""
    described = (f"seed {seed} ({root_kind} root, TZ {config['tz']}, sources "
                 f"{' '.join(config['sources'])}{', mirror tool' if mirror_tool else ''}"
                 f"{flushes})")
    if outcome.failure is None:
        counts = ", ".join(f"{name} {count}" for name, count in sorted(outcome.stats.items()))
        return seed, root_kind, outcome, (f"passed {described}: {steps} steps in "
                                          f"{outcome.seconds:.0f} s ({counts})")
    failing = outcome.steps[:outcome.failed_at + 1]
    name = f"seed-{seed}-{root_kind}"
    os.makedirs(out, exist_ok=True)
    header = (f"Robustness run {described}: failed at step {outcome.failed_at} of {steps}.\n\n"
              f"{outcome.failure}")
    with open(os.path.join(out, name + "-full.py"), "w") as file:
        file.write(reproduction.script(config, failing, header, cli))
    shrunk, shrunk_outcome = _shrunk(config, cli, failing, outcome, shrink_seconds)
    final = shrunk_outcome or outcome
    header = (f"Robustness run {described}: failed at step {outcome.failed_at} of {steps}; "
              f"the {len(failing)} steps up to it shortened to {len(shrunk)}.\n\n"
              f"{final.failure}\n\nLast output of kestrova-cli:\n"
              f"{final.last_output.decode(errors='replace')[-1500:]}")
    text = reproduction.script(config, shrunk, header, cli)
    path = os.path.join(out, name + ".py")
    with open(path, "w") as file:
        file.write(text)
    os.chmod(path, 0o755)
    return seed, root_kind, outcome, (
        f"FAILED {described} at step {outcome.failed_at}: {outcome.failure.kind}\n"
        f"reproduction ({len(failing)} steps shortened to {len(shrunk)}), written to {path} "
        f"(the whole list: {name}-full.py):\n{text}")


def _shrunk(config, cli, failing, outcome, seconds):
    if outcome.failure.kind.startswith("harness-") or seconds <= 0:
        return failing, None
    return shrink.shrink(config, cli, failing, outcome.failure.kind, seconds)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--cli", required=True, help="the kestrova-cli to drive")
    parser.add_argument("--seeds", type=int, default=3, help="how many seeds (default 3)")
    parser.add_argument("--first-seed", type=int, default=1)
    parser.add_argument("--steps", type=int, default=200, help="steps per seed (default 200)")
    parser.add_argument("--roots", default="plain",
                        help="root kinds, comma-separated, taken in turn by the seeds: "
                             "plain (this file system) and exfat (an image through FUSE)")
    parser.add_argument("--jobs", type=int, default=1, help="seeds run at once (default 1)")
    parser.add_argument("--out", default="robustness-out",
                        help="where the reproduction scripts go (default ./robustness-out)")
    parser.add_argument("--shrink-seconds", type=float, default=600,
                        help="time given to shortening each failure (default 600)")
    parser.add_argument("--mirror-tool", metavar="PATH",
                        help="a stand-in for the mirror tool, put on the tool's PATH as robocopy "
                             "(such as tests/engine/run/fake_tools/robocopy_copies_in_place.sh)")
    parser.add_argument("--leave-out", default="", metavar="KINDS",
                        help="step kinds not to generate, comma-separated (to look at one "
                             "fault while another is open)")
    arguments = parser.parse_args()

    roots = arguments.roots.split(",")
    if "exfat" in roots and (reason := exfat_drive.unavailable_reason()):
        print(f"no exFAT root here: {reason}")
        roots = [kind for kind in roots if kind != "exfat"]
        if not roots:
            return SKIPPED
    cli = os.path.abspath(arguments.cli)
    seeds = range(arguments.first_seed, arguments.first_seed + arguments.seeds)
    started = time.monotonic()
    failures = 0
    totals = Counter()
    _end_on_terminate()
    with concurrent.futures.ProcessPoolExecutor(max_workers=arguments.jobs,
                                                initializer=_end_on_terminate) as pool:
        left_out = tuple(filter(None, arguments.leave_out.split(",")))
        runs = [pool.submit(run_seed, cli, seed, roots[index % len(roots)], arguments.steps,
                            os.path.abspath(arguments.out), arguments.shrink_seconds, left_out,
                            arguments.mirror_tool and os.path.abspath(arguments.mirror_tool))
                for index, seed in enumerate(seeds)]
        try:
            for run in concurrent.futures.as_completed(runs):
                seed, root_kind, outcome, report = run.result()
                failures += outcome.failure is not None
                totals.update(outcome.stats)
                totals["steps"] += len(outcome.steps)
                print(report, flush=True)
        except BaseException:
            # Told to end: the seeds not begun are dropped, those under way
            # unwind in their workers.
            pool.shutdown(wait=True, cancel_futures=True)
            raise
    minutes = (time.monotonic() - started) / 60
    print(f"{len(seeds)} seeds, {totals['steps']} steps ({totals['backup']} backups, "
          f"{totals['kill_backup']} killed backups of which {totals['killed']} cut off, "
          f"{totals['restore']} restores; {totals['copied again unchanged']} files copied again "
          f"unchanged), {minutes:.1f} min: {failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
