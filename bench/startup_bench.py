#!/usr/bin/env python3
"""Start-up bench: the time from starting `kalvoro` until its window is mapped, beside the same
for a bare Qt 6 widget program, on an X server of its own (Xvfb).

    bench/startup_bench.py BUILD [--runs N] [--warm-up W]

BUILD is a build folder with the benchmarks (bench/bare_widget, bench/map_timer). The two
programs run interleaved, N times each (40 unless told) after W warm-up runs each (3 unless
told), each round alternating which goes first. The script prints, for each, the median time to
the map and the median CPU time its threads had used by the map, the ratios of the medians, and
the median of the rounds' own ratios, which a load that drifts during the run moves less. The
ratio of the median times is the figure the start-up is held to. The calculator runs as a copy in a
fresh folder with a fresh home, so that it reads no settings file, and is killed once mapped, so
that it writes none.
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

# The end-to-end tests' way of starting an X server on a display no other process holds. Its
# compiled form is not left in the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import xvfb_display  # noqa: E402


def environment(work, display):
    home = os.path.join(work, "home")
    runtime = os.path.join(work, "runtime")
    os.makedirs(home)
    os.makedirs(runtime, mode=0o700)
    env = dict(os.environ)
    env.update({
        "DISPLAY": display,
        "QT_QPA_PLATFORM": "xcb",
        "HOME": home,
        "XDG_CONFIG_HOME": os.path.join(home, ".config"),
        "XDG_CACHE_HOME": os.path.join(home, ".cache"),
        "XDG_RUNTIME_DIR": runtime,
        # A bus that does not exist: neither program looks for a session bus for long.
        "DBUS_SESSION_BUS_ADDRESS": "unix:path=" + os.path.join(work, "no-bus"),
    })
    env.pop("WAYLAND_DISPLAY", None)
    return env


def time_to_map(timer, program, env):
    """The milliseconds to the map and of CPU used by then (negative when not known)."""
    result = subprocess.run([timer, program], env=env, stdin=subprocess.DEVNULL,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=False)
    if result.returncode != 0:
        reason = result.stderr.decode(errors="replace").strip()
        sys.exit(f"startup_bench: {os.path.basename(program)} mapped no window: {reason}")
    wall, cpu = result.stdout.split()
    return float(wall), float(cpu)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("build", help="the build folder")
    parser.add_argument("--runs", type=int, default=40, help="runs of each program")
    parser.add_argument("--warm-up", type=int, default=3,
                        help="runs of each program before the measured ones")
    args = parser.parse_args()
    if args.runs < 1 or args.warm_up < 0:
        sys.exit("startup_bench: --runs must be at least 1 and --warm-up at least 0")

    timer = os.path.join(args.build, "bench", "map_timer")
    bare = os.path.join(args.build, "bench", "bare_widget")
    calculator = os.path.join(args.build, "src", "kalvoro")
    for path in (timer, bare, calculator):
        if not os.access(path, os.X_OK):
            sys.exit(f"startup_bench: {path} is not built")
    if shutil.which("Xvfb") is None:
        sys.exit("startup_bench: Xvfb is not installed")

    with tempfile.TemporaryDirectory(prefix="kalvoro-startup-") as work:
        programs = {"bare_widget": bare,
                    "kalvoro": shutil.copy2(calculator, os.path.join(work, "kalvoro"))}
        try:
            server, display, _ = xvfb_display.start(subprocess.Popen, work, "1024x768x24", 30,
                                                    ("-dpi", "96"))
        except xvfb_display.NotStarted as error:
            sys.exit(f"startup_bench: {error}")
        try:
            env = environment(work, display)
            # Warm-up: libraries and fonts into the page cache, the server's first clients served.
            for _ in range(args.warm_up):
                for program in programs.values():
                    time_to_map(timer, program, env)
            times = {name: [] for name in programs}
            cpu = {name: [] for name in programs}
            for run in range(args.runs):
                # Each round alternates which program goes first.
                order = list(programs.items())
                if run % 2:
                    order.reverse()
                for name, program in order:
                    wall, used = time_to_map(timer, program, env)
                    times[name].append(wall)
                    cpu[name].append(used)
        finally:
            server.terminate()
            server.wait()

    medians = {name: statistics.median(values) for name, values in times.items()}
    cpu_known = all(value >= 0 for values in cpu.values() for value in values)
    cpu_medians = {name: statistics.median(values) for name, values in cpu.items()}
    for name, values in times.items():
        line = (f"{name:12} map median {medians[name]:7.2f} ms "
                f"(min {min(values):.2f}, max {max(values):.2f}, {len(values)} runs)")
        if cpu_known:
            line += f"  CPU to the map median {cpu_medians[name]:6.2f} ms"
        print(line)
    if cpu_known:
        print(f"CPU to the map, kalvoro / bare_widget: "
              f"{cpu_medians['kalvoro'] / cpu_medians['bare_widget']:.3f}")
    rounds = statistics.median(k / b for k, b in zip(times["kalvoro"], times["bare_widget"]))
    print(f"median of the rounds' ratios: {rounds:.3f}")
    print(f"kalvoro / bare_widget: {medians['kalvoro'] / medians['bare_widget']:.3f}")


if __name__ == "__main__":
    main()
