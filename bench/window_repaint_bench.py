#!/usr/bin/env python3
"""Window repaint bench: what a large real `kalvoro` window costs beside one of the default size,
on an X server of its own (Xvfb, no window manager).

    bench/window_repaint_bench.py BUILD [--runs N]

BUILD is a Release build folder with src/kalvoro, src/kalvoro-headless and bench/damage_counter.
Each run starts the window at 1900 x 1050 and at 178 x 186 in turn (the order alternates), fills
its screen so that every new row scrolls, and reads the process's CPU time before and after
1,000 statements `12+34` Enter Enter, and again around 2,000 Backspaces (20 digits typed and
erased, 100 times). damage_counter types the keys through XTEST, each once the window has drawn
after the one before, as a person's typing is drawn: keys that piled up would be drawn together,
and the figure would depend on how fast they came. The keys leave the screen as it was, so the
window has finished once its pixels show that screen again and its CPU time has stopped growing.
At 1900 x 1050 the X DAMAGE extension also counts the pixels the window draws for one typed
character, one Backspace and one Enter that scrolls. The script prints the median of the N runs
(3 unless told) of each and the ratios, with the X server's CPU time for the same keys.

Exit status: 0 measured, 1 failed, 77 skipped (Xvfb or xdotool missing).
"""

import argparse
import json
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

# The end-to-end test's way of running programs on an X server of its own: each child dies with
# the bench and is stopped by its own PID, and a helper's answer is awaited only so long. Its
# compiled form is not left in the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from real_window_test import (  # noqa: E402
    Children, Failure, Interrupted, base_environment, read_line)
import xvfb_display  # noqa: E402

SKIP = 77
SCREEN = "2400x1600x24"
LARGE = (1900, 1050)
DESIGN = (178, 186)
TWIPS_PER_PIXEL = 15  # at the server's 96 dpi
CELL_WIDTH, CELL_HEIGHT = 8, 14
# xdotool's names of the keys of `12+34` Enter Enter.
STATEMENT = ("1", "2", "plus", "3", "4", "Return", "Return")
FILL_STATEMENTS = 60  # two rows each: more than the 75 rows of the large grid
STATEMENTS = 1000
DIGITS = "12345678901234567890"
BACKSPACE_LINES = 100
STATEMENTS_A_CALL = 50
LINES_A_CALL = 10
REPAINT_TRIALS = 5
# How long the CPU time must stay the same for the window to count as idle; its cursor blinks
# every 700 ms, which costs far less than a clock tick.
IDLE_SECONDS = 0.3
# Limits for waiting, not for speed.
WAIT_SECONDS = 60
RUN_SECONDS = 600


DEADLINE = time.monotonic() + RUN_SECONDS


def time_left(limit=WAIT_SECONDS):
    left = min(limit, DEADLINE - time.monotonic())
    if left <= 0:
        raise Failure(f"the bench took longer than {RUN_SECONDS} s")
    return left


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat", "rb") as file:
        fields = file.read().rsplit(b")", 1)[1].split()
    # utime and stime, the 14th and 15th fields, count the time of every thread.
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def environment(work, display):
    """The end-to-end test's environment, nothing from the caller's desktop session, on the
    bench's display."""
    return dict(base_environment(work), DISPLAY=display, QT_QPA_PLATFORM="xcb")


def settings_for(size):
    """A settings file holding only the window's size (outer, in twips; without a window manager
    the client's) and a place at the screen's corner."""
    width, height = size
    return f"{width * TWIPS_PER_PIXEL}\r\n{height * TWIPS_PER_PIXEL},0\r\n0\r\n".encode()


class DamageCounter:
    """The damage_counter helper, kept running for the whole bench."""

    def __init__(self, children, path, env, log):
        self.process = children.start([path], env=env, stdin=subprocess.PIPE,
                                      stdout=subprocess.PIPE, stderr=log, bufsize=0)
        self.buffer = b""
        if self.answer() != "ready":
            raise Failure("damage_counter did not start")

    def answer(self):
        line, self.buffer = read_line(self.process.stdout.fileno(), self.buffer, time_left())
        if line is None:
            raise Failure(f"damage_counter ended (status {self.process.wait()})")
        return line

    def ask(self, request):
        self.process.stdin.write((request + "\n").encode())
        self.process.stdin.flush()
        words = self.answer().split()
        if not words or words[0] != "ok":
            raise Failure(f"damage_counter: {request}: {' '.join(words)}")
        return words[1:]

    def collect(self):
        """The pixels drawn since the last drop, once the window has been quiet for 150 ms."""
        pixels, rectangles = self.ask("collect 2000 150")
        return int(pixels), int(rectangles)


class Window:
    """One kalvoro window, started from a copy of the program with a settings file beside it."""

    def __init__(self, bench, size):
        self.bench = bench
        self.size = size
        folder = os.path.join(bench.work, f"{size[0]}x{size[1]}")
        os.makedirs(folder, exist_ok=True)
        program = os.path.join(folder, "kalvoro")
        if not os.path.exists(program):
            shutil.copy2(bench.kalvoro, program)
        with open(os.path.join(folder, "set.ini"), "wb") as file:
            file.write(settings_for(size))
        with open(os.path.join(bench.work, "kalvoro.log"), "ab") as log:
            self.process = bench.children.start([program], cwd=folder, env=bench.env,
                                                stdin=subprocess.DEVNULL, stdout=log, stderr=log)
        self.id = self.find()
        self.focus()
        bench.counter.ask(f"watch {self.id}")
        self.screens = set()

    def running(self):
        if self.process.poll() is not None:
            raise Failure(f"kalvoro ended early with status {self.process.returncode}")

    def find(self):
        end = time.monotonic() + time_left()
        while time.monotonic() < end:
            self.running()
            found = self.bench.xdotool("search", "--onlyvisible", "--name", "^Kalvoro v",
                                       allowed=(0, 1)).split()
            if found:
                return found[0]
            time.sleep(0.02)
        raise Failure("the calculator window was not shown in time")

    def focus(self):
        # Without a window manager the focus is set directly, once the window is viewable.
        end = time.monotonic() + time_left()
        while time.monotonic() < end:
            self.bench.xdotool("windowfocus", self.id, allowed=(0, 1))
            if self.bench.xdotool("getwindowfocus", allowed=(0, 1)).strip() == self.id:
                return
            time.sleep(0.02)
        raise Failure("the calculator window did not take the keyboard focus")

    def digest(self):
        return self.bench.counter.ask(f"digest {self.id}")[0]

    def idle(self, what, kept_screen=False):
        """The window's CPU time once it has stopped growing and, with kept_screen, the pixels
        show the screen kept before; and the X server's at that moment, before the look at the
        pixels costs it any."""
        end = time.monotonic() + time_left()
        last, since = cpu_seconds(self.process.pid), time.monotonic()
        while time.monotonic() < end:
            time.sleep(0.02)
            self.running()
            now = cpu_seconds(self.process.pid)
            if now != last:
                last, since = now, time.monotonic()
            elif time.monotonic() - since >= IDLE_SECONDS:
                server = cpu_seconds(self.bench.server.pid)
                if not kept_screen or self.digest() in self.screens:
                    return last, server
                since = time.monotonic()
        raise Failure(f"the {self.size[0]} x {self.size[1]} window did not finish {what} in "
                      f"{WAIT_SECONDS} s")

    def keep_screen(self):
        """Records the screen as it is now, in both phases of the cursor's blink: it turns every
        700 ms."""
        self.idle("filling its screen")
        end = time.monotonic() + 0.9
        while time.monotonic() < end:
            self.screens.add(self.digest())
            time.sleep(0.05)

    def keys(self, *names):
        """Types the keys, each once the window has drawn what the one before it changed."""
        self.running()
        undrawn = int(self.bench.counter.ask("keys " + " ".join(names))[0])
        if undrawn:
            raise Failure(f"the {self.size[0]} x {self.size[1]} window drew nothing after "
                          f"{undrawn} of {len(names)} keys")

    def cpu_for(self, what, send):
        """Milliseconds of CPU time of the window and of the X server for the keys `send`
        types."""
        self.idle("the keys before " + what, kept_screen=True)
        before = (cpu_seconds(self.process.pid), cpu_seconds(self.bench.server.pid))
        send()
        after = self.idle(what, kept_screen=True)
        # The server's share is mostly copying what the window drew onto its screen.
        return tuple((a - b) * 1000 for a, b in zip(after, before))

    def statements(self):
        def send():
            for _ in range(STATEMENTS // STATEMENTS_A_CALL):
                self.keys(*(STATEMENT * STATEMENTS_A_CALL))
        return self.cpu_for("1,000 statements", send)

    def backspaces(self):
        line = list(DIGITS) + ["BackSpace"] * len(DIGITS)

        def send():
            for _ in range(BACKSPACE_LINES // LINES_A_CALL):
                self.keys(*(line * LINES_A_CALL))
        return self.cpu_for("2,000 Backspaces", send)

    def repaints(self):
        """The pixels drawn for one key of each kind, a trial at a time: a typed character and
        a Backspace at the end of a line, and the Enter after it, whose result scrolls."""
        counter = self.bench.counter
        kinds = {"a typed character": [], "Backspace": [], "Enter with a scroll": []}
        for _ in range(REPAINT_TRIALS):
            self.keys(*"12+3")
            self.idle("a line")
            for kind, key in zip(kinds, ("4", "BackSpace", "Return")):
                counter.ask("drop")
                self.keys(key)
                kinds[kind].append(counter.collect())
            self.keys("Return")
            self.idle("an Enter")
        return kinds

    def close(self):
        self.bench.children.stop(self.process)


class Bench:
    def __init__(self, build, runs):
        self.kalvoro = os.path.join(build, "src", "kalvoro")
        self.headless = os.path.join(build, "src", "kalvoro-headless")
        self.counter_path = os.path.join(build, "bench", "damage_counter")
        self.runs = runs
        self.children = Children()
        self.work = None
        self.counter = None

    def xdotool(self, *args, allowed=(0,)):
        result = subprocess.run(["xdotool", *map(str, args)], env=self.env,
                                stdin=subprocess.DEVNULL, capture_output=True,
                                timeout=time_left())
        if result.returncode not in allowed:
            raise Failure(f"xdotool {args[0]} failed with status {result.returncode}: "
                          f"{result.stderr.decode(errors='replace').strip()}")
        return result.stdout.decode("utf-8", "replace")

    def grid_pixels(self, size):
        """The grid's pixels at that size, as the headless runner lays it out."""
        settings = os.path.join(self.work, "grid.ini")
        with open(settings, "wb") as file:
            file.write(settings_for(size))
        result = subprocess.run([self.headless, "--settings", settings], input=b"state\n",
                                env=dict(self.env, QT_QPA_PLATFORM="offscreen"),
                                capture_output=True, timeout=time_left())
        if result.returncode != 0:
            raise Failure(f"kalvoro-headless failed with status {result.returncode}")
        # The state is one JSON line; only the grid's size is wanted from it.
        state = json.loads(result.stdout.decode().partition("\n")[0])
        return state["bWidth"] * CELL_WIDTH * state["bHeight"] * CELL_HEIGHT

    def one_run(self, size, cpu, kinds):
        window = Window(self, size)
        try:
            # Keys are paced by what the window draws, which starts once it has loaded its font.
            window.idle("starting")
            window.keys(*(STATEMENT * FILL_STATEMENTS))
            window.keep_screen()
            cpu[size]["statements"].append(window.statements())
            cpu[size]["backspaces"].append(window.backspaces())
            if size == LARGE:
                for kind, counts in window.repaints().items():
                    kinds.setdefault(kind, []).extend(counts)
        finally:
            window.close()

    def run(self):
        self.work = tempfile.mkdtemp(prefix="kalvoro-winbench-")
        # A copied program cannot start from a folder mounted without execution.
        if os.statvfs(self.work).f_flag & os.ST_NOEXEC:
            shutil.rmtree(self.work)
            self.work = tempfile.mkdtemp(prefix="kalvoro-winbench-", dir=os.getcwd())
        try:
            self.server, display, _ = xvfb_display.start(
                self.children.start, self.work, SCREEN, time_left(), ("-noreset", "-dpi", "96"))
        except xvfb_display.NotStarted as error:
            raise Failure(str(error)) from None
        self.env = environment(self.work, display)
        with open(os.path.join(self.work, "damage_counter.log"), "wb") as log:
            self.counter = DamageCounter(self.children, self.counter_path, self.env, log)
        grid = self.grid_pixels(LARGE)
        cpu = {size: {"statements": [], "backspaces": []} for size in (LARGE, DESIGN)}
        kinds = {}
        # One warm-up start: libraries and fonts into the cache.
        Window(self, DESIGN).close()
        for run in range(self.runs):
            # Each round alternates which size goes first.
            for size in (LARGE, DESIGN) if run % 2 == 0 else (DESIGN, LARGE):
                self.one_run(size, cpu, kinds)
        return cpu, kinds, grid

    def cleanup(self):
        if self.counter is not None:
            try:
                self.counter.process.stdin.close()
            except OSError:
                pass
        self.children.stop_all()
        if self.work:
            shutil.rmtree(self.work, ignore_errors=True)


def print_pair(what, large, design, note):
    ratio = large / design if design else float("inf")
    print(f"{what:34} {large:9.2f} ms at {LARGE[0]} x {LARGE[1]}, {design:8.2f} ms at "
          f"{DESIGN[0]} x {DESIGN[1]}: {ratio:5.2f}x ({note})")


def report(cpu, kinds, grid, runs):
    for name, what in (("statements", "1,000 statements 12+34"),
                       ("backspaces", "2,000 Backspaces")):
        # Each measure is a pair: the window's CPU time and the X server's.
        large = [statistics.median(pair[i] for pair in cpu[LARGE][name]) for i in (0, 1)]
        design = [statistics.median(pair[i] for pair in cpu[DESIGN][name]) for i in (0, 1)]
        print_pair(what, large[0], design[0], f"goal 2x; CPU of kalvoro, median of {runs}")
        print_pair("  the X server meanwhile", large[1], design[1], f"median of {runs}")
    for kind, counts in kinds.items():
        pixels = statistics.median(p for p, _ in counts)
        rectangles = statistics.median(r for _, r in counts)
        print(f"{'drawn: ' + kind:34} {pixels:9.0f} pixels of {grid} in the grid: "
              f"{pixels / grid:.5f} of it ({rectangles:g} rectangles, median of {len(counts)})")


def interrupt(signum, _frame):
    raise Interrupted(f"stopped by signal {signum}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("build", help="the build folder")
    parser.add_argument("--runs", type=int, default=3, help="runs at each size")
    args = parser.parse_args()
    if args.runs < 1:
        parser.error("--runs must be at least 1")

    for tool in ("Xvfb", "xdotool"):
        if shutil.which(tool) is None:
            print(f"window_repaint_bench: skipped: {tool} is not installed")
            return SKIP
    bench = Bench(args.build, args.runs)
    for path in (bench.kalvoro, bench.headless, bench.counter_path):
        if not os.access(path, os.X_OK):
            print(f"window_repaint_bench: {path} is not built", file=sys.stderr)
            return 1
    for signum in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(signum, interrupt)
    try:
        cpu, kinds, grid = bench.run()
    except (Failure, Interrupted, subprocess.TimeoutExpired, OSError) as error:
        print(f"window_repaint_bench: failed: {error}", file=sys.stderr)
        return 1
    finally:
        bench.cleanup()
    report(cpu, kinds, grid, args.runs)
    return 0


if __name__ == "__main__":
    sys.exit(main())
