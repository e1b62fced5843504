#!/usr/bin/env python3
"""kalvoro-headless ended by SIGTERM, SIGINT and SIGHUP: the settings are saved as a close
saves them, and a save that fails is a non-zero exit status with a message.

usage: runner_signals_test.py KALVORO_HEADLESS

Exit status: 0 passed, 1 failed.
"""

import os
import select
import signal
import subprocess
import sys
import tempfile

from runner_process import environment, report

# A runner that has not answered or ended after this never will.
END_SECONDS = 30
SAVED_VARIABLE = b'"x"\r\n5\r\n'
ANSWER = b'{"kind":"Double","text":"1"}\n'


def signalled_run(runner, folder, settings, number, script=None, stdin_lines=b"",
                  ignored=False):
    """Starts the runner, waits for the answer to its first `eval 1`, sends the signal and
    returns (status, stderr). The runner waits on standard input, which stays open, unless
    `script` names a file."""
    args = [runner, "--settings", settings] + ([script] if script else [])

    def ignore_signal():
        if ignored:
            signal.signal(number, signal.SIG_IGN)

    with subprocess.Popen(args, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, cwd=folder, env=environment(folder),
                          preexec_fn=ignore_signal) as process:
        process.stdin.write(stdin_lines)
        process.stdin.flush()
        ready, _, _ = select.select([process.stdout], [], [], END_SECONDS)
        answer = process.stdout.readline() if ready else b""
        if answer != ANSWER:
            process.kill()
            return None, f"the first answer is {answer!r}"
        process.send_signal(number)
        # Standard input stays open: its end would end the script too.
        if ignored:
            process.stdin.write(b"type y=6\nenter\nclose\n")
            process.stdin.close()
        try:
            process.wait(timeout=END_SECONDS)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
            return None, f"it did not end within {END_SECONDS} s"
        return process.returncode, process.stderr.read().decode(errors="replace")


def saved(path):
    try:
        with open(path, "rb") as file:
            return file.read()
    except OSError:
        return b""


def faults(runner):
    found = []
    for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        name = signal.Signals(number).name
        with tempfile.TemporaryDirectory(prefix="kalvoro-signals-") as folder:
            # Waiting for the next line.
            settings = os.path.join(folder, "set.ini")
            status, err = signalled_run(runner, folder, settings, number,
                                        stdin_lines=b"type x=5\nenter\neval 1\n")
            if status != 0 or err != "":
                found.append(f"{name} while waiting: status {status}, stderr {err!r}")
            if SAVED_VARIABLE not in saved(settings):
                found.append(f"{name} while waiting: x=5 was not saved: {saved(settings)!r}")

            # In the middle of a long script: taken between two lines, not at its end.
            settings = os.path.join(folder, "long.ini")
            script = os.path.join(folder, "long.script")
            with open(script, "w", encoding="utf-8") as file:
                file.write("type x=5\nenter\neval 1\n" + "tick 1000000\n" * 20000)
            status, err = signalled_run(runner, folder, settings, number, script=script)
            if status != 0 or err != "":
                found.append(f"{name} in a long script: status {status}, stderr {err!r}")
            if SAVED_VARIABLE not in saved(settings):
                found.append(f"{name} in a long script: x=5 was not saved")

            # A save that fails: the settings file's folder is a file.
            blocked = os.path.join(folder, "plain")
            with open(blocked, "w", encoding="utf-8") as file:
                file.write("not a folder\n")
            status, err = signalled_run(runner, folder, os.path.join(blocked, "set.ini"),
                                        number, stdin_lines=b"type x=5\nenter\neval 1\n")
            expected = ("kalvoro-headless: ended by a signal after line 3: the settings file "
                        "could not be written: ")
            if status != 3 or expected not in err:
                found.append(f"{name} with a failed save: status {status}, stderr {err!r}")

    # A signal the runner was started to ignore (nohup) stays ignored: the script goes on.
    with tempfile.TemporaryDirectory(prefix="kalvoro-signals-") as folder:
        settings = os.path.join(folder, "set.ini")
        status, err = signalled_run(runner, folder, settings, signal.SIGHUP,
                                    stdin_lines=b"type x=5\nenter\neval 1\n", ignored=True)
        if status != 0 or b'"y"\r\n6\r\n' not in saved(settings):
            found.append(f"an ignored SIGHUP ended the script: status {status}, stderr {err!r}")
    return found


def main(argv):
    if len(argv) != 2:
        print(__doc__.split("\n\n")[1], file=sys.stderr)
        return 2
    return report(faults(os.path.abspath(argv[1])))


if __name__ == "__main__":
    sys.exit(main(sys.argv))
