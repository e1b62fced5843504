#!/usr/bin/env python3
"""Two kalvoro-headless runners on one settings file at once, round after round, each changing
a variable of its own: neither ever loses the other's change.

usage: runner_rounds_test.py KALVORO_HEADLESS [ROUNDS]

Each round of a runner starts it on the shared set.ini, sets its variable to the round's number
and closes, which saves; the other runner does the same meanwhile, so loads and saves interleave
every way. Only that runner sets its variable, so once its round has ended the file must hold
the round's number for it whatever the other saved since, and at the end both last numbers.

Exit status: 0 passed, 1 failed.
"""

import os
import re
import subprocess
import sys
import tempfile
import threading

from runner_process import environment, report

ROUNDS = 400
# A round that takes longer has hung.
ROUND_SECONDS = 60
# Lines between the load and the save, so that the other runner's save often comes in between.
WAIT_LINES = "eval 1\n" * 200


def stored(settings, name):
    """The number the file holds for `name`, or None."""
    try:
        with open(settings, "rb") as file:
            text = file.read()
    except FileNotFoundError:
        return None
    found = re.search(rb'\r\n"' + name.encode() + rb'"\r\n(-?\d+)\r\n', text)
    return int(found.group(1)) if found else None


def rounds(runner, folder, name, count, faults):
    settings = os.path.join(folder, "set.ini")
    for number in range(1, count + 1):
        script = f"type {name}={number}\nenter\n{WAIT_LINES}close\n"
        try:
            result = subprocess.run([runner, "--settings", settings], input=script.encode(),
                                    stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                    cwd=folder, env=environment(folder),
                                    timeout=ROUND_SECONDS, check=False)
        except subprocess.TimeoutExpired:
            faults.append(f"{name}, round {number}: it did not end within {ROUND_SECONDS} s")
            return
        err = result.stderr.decode(errors="replace")
        if result.returncode != 0:
            faults.append(f"{name}, round {number}: status {result.returncode}, stderr {err!r}")
            return
        now = stored(settings, name)
        if now != number:
            faults.append(f"{name}, round {number}: the file holds {now} after the save")
            return


def main(argv):
    if len(argv) not in (2, 3):
        print(__doc__.split("\n\n")[1], file=sys.stderr)
        return 2
    runner = os.path.abspath(argv[1])
    count = int(argv[2]) if len(argv) == 3 else ROUNDS
    faults = []
    with tempfile.TemporaryDirectory(prefix="kalvoro-rounds-") as folder:
        threads = [threading.Thread(target=rounds, args=(runner, folder, name, count, faults))
                   for name in ("a", "b")]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        if not faults:
            for name in ("a", "b"):
                if stored(os.path.join(folder, "set.ini"), name) != count:
                    faults.append(f"{name} is not {count} at the end")
        leftovers = sorted(entry for entry in os.listdir(folder) if entry != "set.ini")
        if leftovers:
            faults.append(f"files left beside set.ini: {leftovers}")
    return report(faults)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
