"""The script that reproduces a failure: the run's configuration and its
list of steps as Python literals, replayed by `replay_main`."""

import argparse
import os
import sys

import history
import shrink

HERE = os.path.dirname(os.path.abspath(__file__))


def script(config, steps, header, cli):
    lines = ["#!/usr/bin/env python3", '"""' + header.replace('"""', "'''") + '"""', "",
             "import sys", f"sys.path.insert(0, {HERE!r})", "from reproduction import replay_main",
             "", f"CONFIG = {config!r}", "STEPS = ["]
    lines += [f"    {step!r}," for step in steps]
    lines += ["]", "", f"sys.exit(replay_main(CONFIG, STEPS, {cli!r}))", ""]
    return "\n".join(lines)


def replay_main(config, steps, default_cli):
    parser = argparse.ArgumentParser(description="Replays a list of steps of the robustness run.")
    parser.add_argument("--cli", default=default_cli, help="the kestrova-cli to run")
    parser.add_argument("--keep", action="store_true",
                        help="keep the world's folders after a failure, to look at them")
    parser.add_argument("--shrink", type=float, metavar="SECONDS",
                        help="shorten the list further for up to SECONDS and print the script")
    arguments = parser.parse_args()
    outcome = history.replayed(config, arguments.cli, steps, keep_world=arguments.keep)
    if outcome.failure is None:
        print(f"passed: {len(steps)} steps, no invariant broken")
        return 0
    print(f"failed at step {outcome.failed_at} {steps[outcome.failed_at]!r}:")
    print(outcome.failure)
    if arguments.shrink:
        shrunk, shrunk_outcome = shrink.shrink(config, arguments.cli,
                                               steps[:outcome.failed_at + 1],
                                               outcome.failure.kind, arguments.shrink, print)
        final = shrunk_outcome or outcome
        print(script(config, shrunk, f"{final.failure}", arguments.cli))
    if outcome.kept_world:
        print("the world's folders are kept in", os.fsdecode(outcome.kept_world))
    sys.stdout.flush()
    return 1
