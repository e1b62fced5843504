"""An X server of one's own: Xvfb on a display that no other process holds.

Xvfb is given no display number: with -displayfd it takes the first one whose socket and lock it
can make, and writes that number to the descriptor once it accepts connections. Choosing a number
here instead would race other servers starting at the same time, and would stop at numbers whose
lock or socket another user left behind.
"""

import os
import select
import subprocess
import time


class NotStarted(Exception):
    """Xvfb ended, or named no display in time."""


def start(launch, work, screen, timeout, options=()):
    """Starts Xvfb with a `screen` such as "1024x768x24" and the extra `options`, its output in
    work/xvfb.log. `launch` starts a program as subprocess.Popen does. Returns the process, the
    display (":N") and the log's path."""
    log_path = os.path.join(work, "xvfb.log")
    reader, writer = os.pipe()
    try:
        with open(log_path, "wb") as log:
            server = launch(
                ["Xvfb", "-displayfd", str(writer), "-nolisten", "tcp", "-screen", "0", screen,
                 *options],
                pass_fds=(writer,), stdin=subprocess.DEVNULL, stdout=log, stderr=log)
    finally:
        os.close(writer)
    try:
        number = _read_number(reader, timeout)
    finally:
        os.close(reader)
    if number is None:
        _stop(server)
        raise NotStarted(f"Xvfb named no display within {timeout:.0f} s; see {log_path}")
    return server, f":{number}", log_path


def _read_number(reader, timeout):
    """The display number Xvfb writes, or None when it ends or says nothing in time."""
    end = time.monotonic() + timeout
    answer = b""
    while b"\n" not in answer:
        left = end - time.monotonic()
        if left <= 0 or not select.select([reader], [], [], left)[0]:
            return None
        chunk = os.read(reader, 64)
        if not chunk:
            return None
        answer += chunk
    number = answer.split(b"\n", 1)[0].strip()
    return int(number) if number.isdigit() else None


def _stop(server):
    if server.poll() is None:
        server.kill()
    server.wait()
