#!/usr/bin/env python3
"""Compare builds: every bench run against two build folders in turns, with each figure's median
and spread per build.

    bench/compare_builds.py OLD_BUILD NEW_BUILD [--rounds N] [--window-runs R] [--only NAME ...]

OLD_BUILD and NEW_BUILD are Release build folders with the benchmarks. Each round runs every
bench once against OLD_BUILD and then once against NEW_BUILD (5 rounds unless told), so that a
change of the machine's load falls on both; the benches take their own medians or minima inside,
and the spread between rounds is the machine, not the program. The Python benches are the ones
beside this script, for both builds, so that both are measured the same way. A round whose load
average rose above --max-load (the processor count unless told) when it started or ended is run
again, up to three times (--retries). The script prints each round's load, then each figure's median and
range over the rounds for each build, and whether the new median lies within the old build's
range: `yes`, or `below` / `above` it.

Exit status: 0 measured, 1 a bench failed.
"""

import argparse
import json
import os
import re
import shutil
import statistics
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
NUMBER = r"([-+]?[0-9][0-9.]*)"


def google_benchmark(program):
    """A Google Benchmark program: each benchmark's real time, in its own unit."""
    def command(build):
        return [os.path.join(build, "bench", program), "--benchmark_format=json"]

    def parse(output):
        figures = []
        for entry in json.loads(output)["benchmarks"]:
            figures.append((entry["name"], entry["time_unit"], entry["real_time"]))
        return figures
    return command, parse


def sizes_pair(line):
    """A line of the large size beside the default size: its label and the two times and ratio."""
    pair = re.match(r"\s*(\S.*?)\s+" + NUMBER + r" ms at \d+ x \d+,\s+" + NUMBER +
                    r" ms at \d+ x \d+:\s+" + NUMBER + "x", line)
    if not pair:
        return None
    return pair.group(1).strip(), [float(pair.group(i)) for i in (2, 3, 4)]


def sizes_figures(what, values, unit):
    return [(what + ", large", unit, values[0]), (what + ", default size", unit, values[1]),
            (what + ", ratio", "x", values[2])]


def repaint_parse(output):
    figures = []
    for line in output.splitlines():
        pair = sizes_pair(line)
        pixels = re.match(r"\s*(\S.*?)\s+(\d+) pixels of", line)
        redraw = re.match(r"(redraw of .*?)\s+" + NUMBER + r" ms(?:, a plain fill " + NUMBER +
                          r" ms)?: " + NUMBER + "x", line)
        if pair:
            figures += sizes_figures(*pair, "ms")
        elif pixels:
            figures.append((pixels.group(1).strip(), "pixels", float(pixels.group(2))))
        elif redraw:
            what = redraw.group(1)
            figures.append((what, "ms", float(redraw.group(2))))
            if redraw.group(3):
                figures.append(("a plain fill", "ms", float(redraw.group(3))))
            figures.append((what + ", ratio to the fill", "x", float(redraw.group(4))))
    return figures


def paste_parse(output):
    figures = []
    paste = re.search(r"\(\d+ keys\): " + NUMBER + r" ms, " + NUMBER + " keys a millisecond",
                      output)
    wait = re.search(r"longest time between two handled events during it: " + NUMBER + " ms",
                     output)
    if paste:
        figures += [("paste", "ms", float(paste.group(1))),
                    ("paste, keys a millisecond", "keys/ms", float(paste.group(2)))]
    if wait:
        figures.append(("longest wait between events", "ms", float(wait.group(1))))
    return figures


def startup_parse(output):
    figures = []
    for program, median, cpu in re.findall(
            r"^(\S+)\s+map median\s+" + NUMBER + r" ms.*CPU to the map median\s+" + NUMBER,
            output, re.M):
        figures += [(program + " to the map", "ms", float(median)),
                    (program + " CPU to the map", "ms", float(cpu))]
    for label in ("CPU to the map, kalvoro / bare_widget", "median of the rounds' ratios",
                  "kalvoro / bare_widget"):
        found = re.search("^" + re.escape(label) + ": " + NUMBER, output, re.M)
        if found:
            figures.append((label, "x", float(found.group(1))))
    return figures


def window_repaint_parse(output):
    figures = []
    for line in output.splitlines():
        pair = sizes_pair(line)
        drawn = re.match(r"(drawn: .*?)\s+(\d+) pixels of", line)
        if pair:
            what, values = pair
            # The X server's lines follow the window's line they belong to.
            if what.startswith("the X server"):
                what = figures[-3][0].rsplit(",", 1)[0] + ", X server"
            figures += sizes_figures(what, values, "ms CPU")
        elif drawn:
            figures.append((drawn.group(1), "pixels", float(drawn.group(2))))
    return figures


def memory_parse(output):
    figures = []
    for label, value in re.findall(r"^\s*(\S.*?)\s{2,}" + NUMBER + " MiB", output, re.M):
        figures.append((label.strip(), "MiB", float(value)))
    return figures


def benches(window_runs, startup_runs):
    python = sys.executable
    xvfb = ["xvfb-run", "-a"] if shutil.which("xvfb-run") else []
    table = {name: google_benchmark(name)
             for name in ("evaluator_bench", "redraw_bench", "statement_bench")}
    table.update({
        "repaint_bench": (lambda build: [os.path.join(build, "bench", "repaint_bench")],
                          repaint_parse),
        "paste_bench": (lambda build: [os.path.join(build, "bench", "paste_bench")],
                        paste_parse),
        "startup_bench": (lambda build: [python, os.path.join(HERE, "startup_bench.py"), build,
                                         "--runs", str(startup_runs)], startup_parse),
        "window_repaint_bench": (lambda build: [python, os.path.join(HERE,
                                                                     "window_repaint_bench.py"),
                                                build, "--runs", str(window_runs)],
                                 window_repaint_parse),
        "memory_bench": (lambda build: xvfb + [os.path.join(build, "bench", "memory_bench")],
                         memory_parse),
    })
    return table


def run_bench(name, command, parse, build):
    result = subprocess.run(command(build), stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            text=True, check=False)
    figures = parse(result.stdout) if result.returncode == 0 else []
    if not figures:
        sys.stderr.write(f"compare_builds: {name} failed on {build} (exit {result.returncode})\n"
                         f"{result.stdout}{result.stderr}")
        return None
    return figures


def run_round(table, builds):
    """One round: every bench on each build in turn. None if a bench failed."""
    figures = {build: {} for build in builds}
    for name, (command, parse) in table.items():
        for build in builds:
            got = run_bench(name, command, parse, build)
            if got is None:
                return None
            for label, unit, value in got:
                figures[build][(name, label, unit)] = value
    return figures


def spread(values):
    return min(values), max(values)


def format_value(value):
    if value == 0 or abs(value) >= 100:
        return f"{value:.0f}"
    return f"{value:.3g}" if abs(value) < 1 else f"{value:.2f}"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("old", help="the old build folder")
    parser.add_argument("new", help="the new build folder")
    parser.add_argument("--rounds", type=int, default=5, help="rounds of every bench")
    parser.add_argument("--window-runs", type=int, default=1,
                        help="runs of window_repaint_bench.py in a round")
    parser.add_argument("--startup-runs", type=int, default=40,
                        help="runs of startup_bench.py in a round")
    parser.add_argument("--max-load", type=float, default=float(os.cpu_count() or 1),
                        help="a round whose load average exceeds it is run again")
    parser.add_argument("--retries", type=int, default=3,
                        help="times a round is run again at most")
    parser.add_argument("--only", nargs="+", metavar="NAME", help="only these benches")
    args = parser.parse_args()
    if args.rounds < 1:
        parser.error("--rounds must be at least 1")
    builds = [os.path.abspath(args.old), os.path.abspath(args.new)]
    if builds[0] == builds[1]:
        parser.error("the two build folders are the same")
    table = benches(args.window_runs, args.startup_runs)
    if args.only:
        unknown = set(args.only) - set(table)
        if unknown:
            parser.error(f"unknown benches: {', '.join(sorted(unknown))}; "
                         f"known: {', '.join(table)}")
        table = {name: table[name] for name in args.only}

    print(f"old: {builds[0]}\nnew: {builds[1]}\nprocessors: {os.cpu_count()}")
    rounds = []
    while len(rounds) < args.rounds:
        for attempt in range(args.retries + 1):
            before = os.getloadavg()[0]
            figures = run_round(table, builds)
            after = os.getloadavg()[0]
            if figures is None:
                return 1
            high = max(before, after) > args.max_load
            print(f"round {len(rounds) + 1}: load {before:.1f} to {after:.1f}"
                  + (" (high, run again)" if high and attempt < args.retries else ""), flush=True)
            if not high or attempt == args.retries:
                break
        rounds.append(figures)

    old_build, new_build = builds
    print(f"\n{'bench':22} {'figure':52} {'unit':8} {'old median':>10} {'old range':>19} "
          f"{'new median':>10} {'new range':>19} within")
    for key in rounds[0][old_build]:
        old = [r[old_build][key] for r in rounds if key in r[old_build]]
        new = [r[new_build][key] for r in rounds if key in r[new_build]]
        if not old or not new:
            continue
        name, label, unit = key
        low, high = spread(old)
        median = statistics.median(new)
        verdict = "yes" if low <= median <= high else ("below" if median < low else "above")
        new_low, new_high = spread(new)
        print(f"{name:22} {label:52} {unit:8} {format_value(statistics.median(old)):>10} "
              f"{format_value(low) + ' to ' + format_value(high):>19} "
              f"{format_value(median):>10} "
              f"{format_value(new_low) + ' to ' + format_value(new_high):>19} {verdict}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
