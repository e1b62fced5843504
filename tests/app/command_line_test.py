#!/usr/bin/env python3
"""The command lines of kalvoro and kalvoro-headless, where no display can be opened.

usage: command_line_test.py VERSION KALVORO KALVORO_HEADLESS KALVORO_MAN KALVORO_HEADLESS_MAN

Each case runs a program with DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM unset, in a folder
of its own, and checks its exit status, standard output and standard error. Then every option
that a program's --help lists must be in its manual page.

Exit status: 0 passed, 1 failed.
"""

import os
import re
import resource
import signal
import subprocess
import sys
import tempfile

WINDOW, RUNNER = "kalvoro", "kalvoro-headless"
# Long enough for the sanitizer build; a program that answers at all answers at once.
RUN_SECONDS = 60
RUNNER_USAGE = ("usage: kalvoro-headless [--settings FILE] [--scale RATIO] "
                "[--screen WxH[:X,Y,W,H]] [SCRIPT]\n")
WINDOW_HELP = ("-h, --help", "-v, --version", "-platform NAME", "set.ini")
RUNNER_HELP = (RUNNER_USAGE, "--settings FILE", "--scale RATIO", "--screen WxH[:X,Y,W,H]",
               "-h, --help", "-v, --version")
SCREEN_REFUSED = "the screen is WxH or WxH:X,Y,W,H, sides from 1 to 65535 pixels and the area " \
                 "within the screen, not "
# What a script that the runner has run prints for it.
SCRIPT = "eval 6*7\n"
ANSWER = '"text":"42"'
# Standard input that is the run's folder.
FOLDER = object()


class Case:
    """One run: the arguments, then what must come out. An expected output is the whole text
    (a str), pieces it must contain (a tuple), or anything (None)."""

    def __init__(self, program, args, status, out, err, stdin="", files=None, full_output=False,
                 closed=()):
        self.program, self.args, self.status = program, args, status
        self.out, self.err, self.stdin = out, err, stdin
        self.files = files or {}  # name -> text, written into the run's folder first
        self.full_output = full_output  # standard output is a full device
        self.closed = closed  # standard descriptors the program starts without


def cases(version):
    window_version = f"kalvoro {version}\n"
    runner_version = f"kalvoro-headless {version}\n"
    refused = ("Try 'kalvoro --help'",)
    return [
        Case(WINDOW, ["--help"], 0, ("Usage: kalvoro ",) + WINDOW_HELP, ""),
        Case(WINDOW, ["-h"], 0, ("Usage: kalvoro ",) + WINDOW_HELP, ""),
        Case(WINDOW, ["--version"], 0, window_version, ""),
        Case(WINDOW, ["-v"], 0, window_version, ""),
        Case(WINDOW, ["--frob"], 2, "", ("kalvoro: unknown option '--frob'\n",) + refused),
        Case(WINDOW, ["-frob"], 2, "", ("kalvoro: unknown option '-frob'\n",) + refused),
        Case(WINDOW, ["calc.txt"], 2, "", ("kalvoro: unexpected argument 'calc.txt'\n",) + refused),
        # A refused argument is refused wherever --help stands.
        Case(WINDOW, ["--help", "--frob"], 2, "", ("unknown option '--frob'",)),
        # Qt's options and their values are Qt's, not stray arguments, in the forms Qt reads.
        Case(WINDOW, ["-style", "fusion", "--reverse", "-qwindowtitle", "x", "--version"], 0,
             window_version, ""),
        Case(WINDOW, ["-style=fusion", "--display", ":5", "-v"], 0, window_version, ""),
        Case(WINDOW, ["-platform"], 2, "", ("kalvoro: option '-platform' needs a value\n",)),
        Case(WINDOW, ["-platform=offscreen"], 2, "", ("unknown option '-platform=offscreen'",)),
        # The option reaches QApplication, which gives up on a platform it cannot load.
        Case(WINDOW, ["-platform", "kalvoro-no-platform"], -signal.SIGABRT, "",
             ('"kalvoro-no-platform"',)),
        Case(WINDOW, ["--version"], 3, None, ("kalvoro: the output could not be written",),
             full_output=True),

        Case(RUNNER, ["--help"], 0, RUNNER_HELP, ""),
        Case(RUNNER, ["-h"], 0, RUNNER_HELP, ""),
        Case(RUNNER, ["--version"], 0, runner_version, ""),
        Case(RUNNER, ["-v"], 0, runner_version, ""),
        Case(RUNNER, ["--frob"], 2, "", ("kalvoro-headless: unknown option '--frob'\n",
                                         RUNNER_USAGE)),
        Case(RUNNER, ["--frob", "--help"], 2, "", ("unknown option '--frob'", RUNNER_USAGE)),
        Case(RUNNER, ["--scale", "4"], 2, "", ("the scale is a ratio from 1 to 3\n",
                                               RUNNER_USAGE)),
        Case(RUNNER, ["--scale"], 2, "", ("option '--scale' needs a value\n", RUNNER_USAGE)),
        Case(RUNNER, ["--settings"], 2, "", ("option '--settings' needs a value\n",
                                             RUNNER_USAGE)),
        Case(RUNNER, ["--settings", "a.ini", "--settings", "b.ini"], 2, "",
             ("option '--settings' is given twice\n", RUNNER_USAGE)),
        Case(RUNNER, ["one.script", "two.script"], 2, "", ("'two.script' is a second\n",
                                                           RUNNER_USAGE)),
        # A screen is W x H pixels, its available area within it.
        *(Case(RUNNER, ["--screen", screen], 2, "", (SCREEN_REFUSED + f"'{screen}'\n",
                                                      RUNNER_USAGE))
          for screen in ("0x768", "1024", "1024x", "1024x768x2", "65536x768", "-1x768",
                         "1024x768:", "1024x768:0,0,1024", "1024x768:0,24,1024,745",
                         "1024x768:10,0,1015,768", "1024x768:0,0,0,768", " 1024x768")),
        Case(RUNNER, ["--screen"], 2, "", ("option '--screen' needs a value\n", RUNNER_USAGE)),
        Case(RUNNER, ["--screen", "800x600", "--screen", "800x600"], 2, "",
             ("option '--screen' is given twice\n", RUNNER_USAGE)),
        Case(RUNNER, ["--version"], 3, None, ("the output could not be written",),
             full_output=True),
        # The options still run scripts, from standard input and from a file.
        Case(RUNNER, ["--scale", "2"], 0, (ANSWER,), "", stdin=SCRIPT),
        Case(RUNNER, ["--scale", "1.5", "calc.script"], 0, (ANSWER,), "",
             files={"calc.script": SCRIPT}),
        Case(RUNNER, ["--screen", "65535x600:0,24,65535,576", "calc.script"], 0, (ANSWER,), "",
             files={"calc.script": SCRIPT}),
        # A settings file named like a Qt option is the runner's: Qt never sees the arguments.
        Case(RUNNER, ["--settings", "-platform", "calc.script"], 0, (ANSWER,), None,
             files={"calc.script": SCRIPT}),
        # A last line without its line end runs too, after lines that took many reads.
        Case(RUNNER, [], 0, (ANSWER,), "", stdin="eval 1\n" * 20000 + SCRIPT.rstrip("\n")),
        # A script that cannot be read runs nothing.
        Case(RUNNER, ["."], 2, "", "kalvoro-headless: cannot read script '.': Is a directory\n"),
        Case(RUNNER, [], 2, "", "kalvoro-headless: cannot read standard input: Is a directory\n",
             stdin=FOLDER),
        Case(RUNNER, ["missing.script"], 2, "",
             "kalvoro-headless: cannot read script 'missing.script': No such file or directory\n"),
        # A closed descriptor is neither read nor written as if it were open, nor handed to a
        # file the runner opens: the script or the output is lost, and that is reported.
        Case(RUNNER, [], 2, "", "kalvoro-headless: cannot read standard input: Bad file "
             "descriptor\n", closed=(0,)),
        Case(RUNNER, ["calc.script"], 0, (ANSWER,), "", files={"calc.script": SCRIPT},
             closed=(0,)),
        Case(RUNNER, ["--settings", "set.ini", "calc.script"], 3, "",
             "kalvoro-headless: line 1: the output could not be written\n",
             files={"calc.script": SCRIPT}, closed=(1,)),
        Case(RUNNER, ["--settings", "set.ini", "calc.script"], 0, (ANSWER,), "",
             files={"calc.script": SCRIPT}, closed=(2,)),
        # A damaged settings file is said so at start, and still used.
        Case(RUNNER, ["--settings", "set.ini", "calc.script"], 0, (ANSWER,),
             ("kalvoro-headless: the settings file is damaged (",),
             files={"set.ini": "2670\r\n" * 600, "calc.script": SCRIPT}),
        # Quoted input is cut at 80 characters.
        Case(RUNNER, ["--" + "x" * 100], 2, "",
             (f"kalvoro-headless: unknown option '--{'x' * 78}…'\n",)),
        Case(RUNNER, ["calc.script", "é" * 81], 2, "",
             (f"one script at most: '{'é' * 80}…' is a second\n",)),
    ]


def environment(home):
    env = {key: value for key, value in os.environ.items()
           if key not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
    env.update({"HOME": home, "XDG_CONFIG_HOME": os.path.join(home, ".config")})
    return env


def starting(case):
    """What the child does before the program starts: no core dump, the closed descriptors."""
    def prepare():
        resource.setrlimit(resource.RLIMIT_CORE, (0, 0))
        for fd in case.closed:
            os.close(fd)
    return prepare


def mismatch(what, expected, actual):
    """Why `actual` is not the expected output, or None."""
    if expected is None:
        return None
    if isinstance(expected, str):
        return None if actual == expected else f"{what} is {actual!r}, not {expected!r}"
    missing = [piece for piece in expected if piece not in actual]
    return f"{what} lacks {missing!r}: {actual!r}" if missing else None


def run(program, case):
    """The faults of one case, as messages."""
    with tempfile.TemporaryDirectory(prefix="kalvoro-command-line-") as folder:
        for name, text in case.files.items():
            with open(os.path.join(folder, name), "w", encoding="utf-8") as file:
                file.write(text)
        stdout = open("/dev/full", "wb") if case.full_output else subprocess.PIPE
        if case.stdin is FOLDER:
            stdin = {"stdin": os.open(folder, os.O_RDONLY | os.O_DIRECTORY)}
        else:
            stdin = {"input": case.stdin.encode()}
        try:
            result = subprocess.run([program] + case.args, **stdin, stdout=stdout,
                                    stderr=subprocess.PIPE, cwd=folder, env=environment(folder),
                                    preexec_fn=starting(case), timeout=RUN_SECONDS, check=False)
        except subprocess.TimeoutExpired:
            return [f"it did not end within {RUN_SECONDS} s"]
        finally:
            if case.full_output:
                stdout.close()
            if "stdin" in stdin:
                os.close(stdin["stdin"])
    out = (result.stdout or b"").decode(errors="replace")
    err = result.stderr.decode(errors="replace")
    faults = []
    if result.returncode != case.status:
        faults.append(f"exit status {result.returncode}, not {case.status}; stderr {err!r}")
    faults += filter(None, [mismatch("stdout", case.out, out), mismatch("stderr", case.err, err)])
    return faults


def listed_options(help_text):
    """The options in the "Options:" block of a --help text."""
    block = help_text.split("\nOptions:\n", 1)[1].split("\n\n", 1)[0]
    options = []
    for line in block.splitlines():
        names = re.match(r"\s+(-[-\w]*(?:, -[-\w]*)*)", line)
        if names:
            options += names.group(1).split(", ")
    return options


def man_page_faults(program, man_page):
    help_text = subprocess.run([program, "--help"], capture_output=True, text=True,
                               env=environment(tempfile.gettempdir()), check=False).stdout
    with open(man_page, encoding="utf-8") as file:
        text = file.read().replace("\\-", "-")
    options = listed_options(help_text) if "\nOptions:\n" in help_text else []
    if not options:
        return [f"--help lists no options: {help_text!r}"]
    return [f"{os.path.basename(man_page)} does not name {option}" for option in options
            if not re.search(r"(?<![-\w])" + re.escape(option) + r"(?![-\w])", text)]


def main(argv):
    if len(argv) != 6:
        print(__doc__.split("\n\n")[1], file=sys.stderr)
        return 2
    version, window, runner, window_man, runner_man = argv[1:]
    programs = {WINDOW: window, RUNNER: runner}
    failures = 0
    for case in cases(version):
        faults = run(programs[case.program], case)
        label = " ".join([case.program] + case.args)
        if case.full_output:
            label += " > /dev/full"
        label += "".join(f" {fd}>&-" for fd in case.closed)
        for fault in faults:
            print(f"FAIL {label}: {fault}")
        failures += bool(faults)
    for program, man_page in ((window, window_man), (runner, runner_man)):
        for fault in man_page_faults(program, man_page):
            print(f"FAIL {fault}")
            failures += 1
    print(f"{failures} failed" if failures else "all passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
