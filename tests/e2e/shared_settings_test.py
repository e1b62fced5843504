#!/usr/bin/env python3
"""Two real kalvoro windows on one settings file: nothing either assigned is lost.

usage: shared_settings_test.py KALVORO GRAB_WINDOW

Installs a copy of KALVORO in a prefix of its own, so that it keeps set.ini in the per-user
folder, and starts it twice on one X server with the same home. In each round both windows
start, each is typed an assignment of a variable of its own for that round and a new value for
a variable only it sets, in an order and with pauses that vary from round to round, and both are
closed as a window manager's close button closes them (GRAB_WINDOW sends that message). Their
saves, delayed and on close, keep meeting over one file. After every round the file must hold
every variable either window assigned in any round, and each window's own variable its newest
value. KALVORO_TEST_SEED picks another order of steps and pauses (1 by default), and
KALVORO_TEST_ROUNDS another number of rounds (24 by default) for a longer run by hand.

Exit status: 0 passed, 1 failed, 77 skipped (Xvfb or xdotool missing).
"""

import os
import random
import shutil
import signal
import subprocess
import sys
import time
import traceback

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import real_window_test as rw  # noqa: E402  (the harness: X server, processes, waiting)

ROUNDS = int(os.environ.get("KALVORO_TEST_ROUNDS", "24"))
# The whole run ends before CTest's timeout would kill it, so the cleanup always runs.
RUN_SECONDS = max(100, 4 * ROUNDS)
KEY_DELAY_MS = 12
# The pauses between steps, in seconds: some shorter and some longer than the delay before a
# change is saved (a second), so the delayed saves and the closes' saves fall in every order.
PAUSES = (0.0, 0.0, 0.3, 0.7, 1.1)
# Each window's own variables: the one it assigns anew every round, and those of one round.
LATEST = {"a": "la", "b": "lb"}
DESKTOP_ENTRY = "io.github.kalvoro.Kalvoro.desktop"


# Rounds share their variables this many rounds apart, so that a long run stays within the
# variable table's 256 entries and each name's newest value is what must be kept.
NAMES_PER_WINDOW = 100


def round_name(window, number):
    """A variable of one window and round: the window's letter and the round in the digits 1 to
    9 that names may hold."""
    number = (number - 1) % NAMES_PER_WINDOW + 1
    name = window + "x"
    while number > 0:
        name += str(1 + number % 9)
        number //= 9
    return name


def read_variables(path):
    """The names and values the settings file holds, as the lines are written."""
    with open(path, "rb") as file:
        lines = file.read().split(b"\r\n")
    variables = {}
    for index in range(4, len(lines) - 1, 2):
        name = lines[index].decode("utf-8", "replace").strip('"')
        if name:
            variables.setdefault(name, lines[index + 1].decode("utf-8", "replace"))
    return variables


class SharedRun(rw.Run):
    """The real window's harness, for two windows at once without pictures."""

    def __init__(self, kalvoro, grabber_path):
        super().__init__(kalvoro, None, grabber_path)
        self.random = random.Random(int(os.environ.get("KALVORO_TEST_SEED", "1")))

    def install(self):
        """The program in a prefix with its desktop entry, as an installation lays it down: it
        then keeps set.ini in the per-user folder, the same for both windows."""
        prefix = os.path.join(self.work, "prefix")
        os.makedirs(os.path.join(prefix, "bin"))
        os.makedirs(os.path.join(prefix, "share", "applications"))
        self.program = os.path.join(prefix, "bin", "kalvoro")
        shutil.copy2(self.kalvoro_path, self.program)
        with open(os.path.join(prefix, "share", "applications", DESKTOP_ENTRY), "w") as entry:
            entry.write("[Desktop Entry]\nType=Application\nName=Kalvoro\nExec=kalvoro\n")

    def start_window(self):
        # Both windows of a round write to one log, each line whole.
        with open(self.kalvoro_log, "ab") as log:
            return self.children.start([self.program], env=self.x_env(),
                                       stdin=subprocess.DEVNULL, stdout=log, stderr=log)

    def find_window(self, letter, process):
        def probe():
            if process.poll() is not None:
                raise rw.Failure(f"window {letter} ended early with status {process.returncode}")
            found = self.xdotool("search", "--all", "--onlyvisible", "--pid", process.pid,
                                 "--name", "^Kalvoro v", allowed=(0, 1)).split()
            return found[0] if found else None
        return rw.poll(f"window {letter} to be shown", probe)

    def focus(self, window):
        # Without a window manager the focus is set directly.
        def probe():
            self.xdotool("windowfocus", window, allowed=(0, 1))
            return self.xdotool("getwindowfocus", allowed=(0, 1)).strip() == window
        rw.poll("the keyboard focus on a calculator window", probe)

    def type_into(self, window, text):
        self.focus(window)
        self.xdotool("type", "--delay", KEY_DELAY_MS, "--", text)
        self.xdotool("key", "Return")

    def one_round(self, number, expected):
        self.kalvoro_log = os.path.join(self.work, f"kalvoro-{number}.log")
        processes = {letter: self.start_window() for letter in LATEST}
        windows = {letter: self.find_window(letter, process)
                   for letter, process in processes.items()}
        steps = [(letter, f"{round_name(letter, number)}={number}") for letter in LATEST]
        steps += [(letter, f"{LATEST[letter]}={number}") for letter in LATEST]
        self.random.shuffle(steps)
        for letter, text in steps:
            self.type_into(windows[letter], text)
            time.sleep(self.random.choice(PAUSES))
        order = list(LATEST)
        self.random.shuffle(order)
        for letter in order:
            self.grabber.close(windows[letter])
            time.sleep(self.random.choice(PAUSES[:3]))
        for letter, process in processes.items():
            try:
                status = process.wait(timeout=rw.time_left())
            except subprocess.TimeoutExpired:
                raise rw.Failure(f"round {number}: the close did not end window {letter}") from None
            if status != 0:
                raise rw.Failure(f"round {number}: window {letter} ended with status {status}")
        # A failed save or a variable left out is said on stderr.
        with open(self.kalvoro_log, "rb") as log:
            said = log.read().decode(errors="replace")
        if "settings" in said:
            raise rw.Failure(f"round {number}: a window said {said.strip()}")
        for letter in LATEST:
            expected[round_name(letter, number)] = str(number)
            expected[LATEST[letter]] = str(number)
        found = read_variables(self.settings)
        lost = {name: value for name, value in expected.items() if found.get(name) != value}
        if lost:
            shown = ", ".join(f"{name}={value} (found {found.get(name)})"
                              for name, value in sorted(lost.items()))
            raise rw.Failure(f"round {number}: the file lost {shown}")

    def run(self):
        self.prepare()
        self.settings = os.path.join(self.env["XDG_CONFIG_HOME"], "Kalvoro", "set.ini")
        self.install()
        self.display, self.xvfb_log = rw.start_xvfb(self.children, self.work)
        self.grab_log = os.path.join(self.work, "grab.log")
        with open(self.grab_log, "wb") as log:
            self.grabber = rw.Grabber(self.children, self.grabber_path, self.x_env(), log)
        expected = {}
        for number in range(1, ROUNDS + 1):
            self.one_round(number, expected)
        # Temporaries and the lock's file go with the save that made them.
        leftovers = sorted(set(os.listdir(os.path.dirname(self.settings))) - {"set.ini"})
        if leftovers:
            raise rw.Failure(f"files left beside set.ini: {leftovers}")
        print(f"e2e: ok: {ROUNDS} rounds of two windows, every variable kept")


def main(argv):
    if len(argv) != 3:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    for tool in ("Xvfb", "xdotool"):
        if shutil.which(tool) is None:
            print(f"e2e: skipped: {tool} is not installed")
            return rw.SKIP
    for signum in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(signum, rw.interrupt)
    rw.DEADLINE = time.monotonic() + RUN_SECONDS
    run = SharedRun(*argv[1:])
    started = time.monotonic()
    try:
        run.run()
    except Exception as error:
        if not isinstance(error, (rw.Failure, rw.Interrupted)):
            traceback.print_exc(file=sys.stdout)
        print(f"e2e: FAILED: {error}")
        run.report_logs()
        print("e2e: 0 passed, 1 failed")
        return 1
    finally:
        run.cleanup()
    print(f"e2e: the settings file shared in {time.monotonic() - started:.1f} s")
    print("e2e: 1 passed, 0 failed")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
