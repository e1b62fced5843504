#!/usr/bin/env python3
"""The real kalvoro window on an X server of its own, driven by real key events.

usage: real_window_test.py [--window-manager openbox] [--scale RATIO] KALVORO KALVORO_HEADLESS
                           GRAB_WINDOW

Starts Xvfb, runs a copy of KALVORO from a fresh folder (so set.ini is written there), types into
it with xdotool and, at each checkpoint, compares the window's pixels with what KALVORO_HEADLESS
draws for the same keys. GRAB_WINDOW is the helper that reads a window's pixels. Then the program
is started again from settings files that place it off the screen or make it smaller than a cell.

With --window-manager openbox, openbox runs on the X server too: the window is then also
maximised, made full screen and closed while maximised on purpose, and must turn back to its
normal size and place, with the board unchanged and the normal geometry saved; and it is sized
to 1 x 1, which its minimum size must refuse.

With --scale RATIO (1 to 3) the program runs on a screen Qt scales by RATIO and the headless
runner draws at that ratio: sizes in the steps are logical pixels, the X window and the pictures
compared are device pixels, a logical length L being round(L * RATIO) of them.

Exit status: 0 passed, 1 failed, 77 skipped (Xvfb, xdotool, or the window manager missing).
"""

import ctypes
import json
import math
import os
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import traceback
import zlib

import xvfb_display

SKIP = 77
SCREEN_WIDTH, SCREEN_HEIGHT = 1024, 768
DEBUG_TITLE = "デバッグウィンドウ"
KEY_DELAY_MS = 20
# Limits for waiting, not for speed: the sanitizer build and a loaded machine are slow.
WAIT_SECONDS = 15
# The whole run ends before CTest's timeout would kill it, so the cleanup always runs.
RUN_SECONDS = 110
CELL_WIDTH, CELL_HEIGHT = 8, 14
TWIPS_PER_PIXEL = 15  # at the server's 96 dpi
LARGE_STATES = ("MAXIMIZED", "FULLSCREEN")
# What the window manager is asked for, as wmctrl names the states.
MAXIMISED = "maximized_vert,maximized_horz"
FULL_SCREEN = "fullscreen"
# Flags of WM_NORMAL_HINTS: a minimum size, a resize step, a base size.
SIZE_HINTS_MIN, SIZE_HINTS_STEP, SIZE_HINTS_BASE = 1 << 4, 1 << 6, 1 << 8
# Where a failed run leaves the pictures it compared, under the working folder.
PICTURES_KEPT = "real_window_test_pictures"

# xdotool's key names and the headless runner's command for the same key.
HEADLESS_KEYS = {
    "Return": "enter",
    "BackSpace": "backspace",
    "Left": "key left",
    "Right": "key right",
    "Up": "key up",
    "Down": "key down",
    "Insert": "key insert",
    "Delete": "key delete",
}


def typed(text):
    return ("type", text)


def key(name):
    return ("key", name)


def resize(width, height):
    return ("resize", width, height)


def check(label):
    return ("check", label)


def margin_check(label):
    """A check that also looks at the grab itself: right of Line1 and below Line2 all is black."""
    return ("check", label, "margin")


def ask_large(state):
    """Asks the window manager to make the window large; only run with one."""
    return ("large", state)


# Steps that need a window manager; the headless runner has no counterpart: the board must stay
# as it was.
WINDOW_MANAGER_STEPS = ("large",)


# What is typed. At each check the headless runner is given every step before it, so a key lost
# or doubled on its way to the window shows at the next check.
STEPS = [
    check("first screen"),
    typed("1+2"), key("Return"), check("1+2 and its result"),
    typed("ab=7"), key("Return"),
    typed("seth"), key("Return"), typed("255"), key("Return"), check("255 in hexadecimal"),
    typed("setb"), key("Return"), typed("5"), key("Return"), check("5 in binary"),
    typed("seto"), key("Return"), typed("8"), key("Return"), check("8 in octal"),
    typed("setd"), key("Return"), typed("ab*6"), key("Return"), check("ab*6 back in decimal"),
    # Each statement scrolls the full screen twice: the window moves its pixels, overlays and
    # the result rows included, rather than painting them again.
    *[step for n in range(1, 13) for step in (typed(f"{n}*{n}"), key("Return"))],
    check("twelve statements scrolled one after another"),
    typed("1234"), key("Left"), key("Left"), key("BackSpace"), check("Backspace inside a line"),
    key("Insert"), typed("9"), check("Insert, then a character in the blank"),
    key("Right"), key("Delete"), check("Delete inside a line"),
    key("Up"), key("Down"), key("Right"), check("arrows"),
    ask_large(MAXIMISED), check("a maximise undone, the board unchanged"),
    ask_large(FULL_SCREEN), check("full screen undone, the board unchanged"),
    key("Return"), check("the edited line's result"),
    resize(240, 140), check("the new grid after a resize"),
    typed("2*3"), key("Return"), check("a result on the new grid"),
    # 397 is no whole number of cells: the margins are 5 pixels right of the grid and 2 below.
    # The check waits for the new grid: a window manager may pass the resize on after the
    # first keys.
    resize(400, 100), check("the grid at 400 x 100"),
    typed("8" * 50), check("fifty 8s at 400 x 100"),
    resize(397, 100), margin_check("the margins black after a resize to 397 x 100"),
    typed("seth"), key("Return"), check("hexadecimal before exit"),
    typed("exit"), key("Return"),
]


class Failure(Exception):
    pass


def device_length(length, scale):
    """A logical length in device pixels, rounded half up as Qt and the canvas round."""
    return int(math.floor(length * scale + 0.5))


def logical_length(length, scale):
    """A device length in logical pixels, rounded as Qt rounds what X reports."""
    return int(math.floor(length / scale + 0.5))


class TimedOut(Failure):
    pass


class Interrupted(Exception):
    pass


DEADLINE = time.monotonic() + RUN_SECONDS


def time_left(limit=WAIT_SECONDS):
    return max(0.0, min(limit, DEADLINE - time.monotonic()))


def poll(what, probe, limit=WAIT_SECONDS):
    """Calls probe until it returns something true; fails after `limit` seconds."""
    end = time.monotonic() + time_left(limit)
    delay = 0.005
    while True:
        result = probe()
        if result:
            return result
        if time.monotonic() >= end:
            raise TimedOut(f"timed out after {limit} s waiting for {what}")
        time.sleep(delay)
        delay = min(delay * 2, 0.05)


try:
    _libc = ctypes.CDLL(None)
except OSError:
    _libc = None


def die_with_parent():
    # A test killed outright must not leave its X server or program behind.
    if _libc is not None:
        _libc.prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG


class Children:
    """The processes this test started; each is stopped by its own PID."""

    def __init__(self):
        self.processes = []

    def start(self, args, **options):
        process = subprocess.Popen(args, preexec_fn=die_with_parent, **options)
        self.processes.append(process)
        return process

    @staticmethod
    def stop(process):
        if process.poll() is not None:
            return
        process.terminate()
        try:
            process.wait(timeout=5)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait(timeout=5)

    def stop_all(self):
        for process in reversed(self.processes):
            try:
                self.stop(process)
            except Exception as error:  # keep stopping the others
                print(f"e2e: could not stop process {process.pid}: {error}", file=sys.stderr)


def read_line(fd, buffer, limit):
    """One line from a pipe within `limit` seconds: (line or None at end of file, rest)."""
    end = time.monotonic() + limit
    while b"\n" not in buffer:
        left = end - time.monotonic()
        if left <= 0:
            raise Failure("no answer in time from a helper process")
        ready, _, _ = select.select([fd], [], [], left)
        if ready:
            chunk = os.read(fd, 4096)
            if not chunk:
                return None, buffer
            buffer += chunk
    line, _, rest = buffer.partition(b"\n")
    return line.decode("utf-8", "replace"), rest


def base_environment(work):
    """The environment every program here gets: nothing from the caller's desktop session."""
    dropped = ("QT_", "XDG_", "WAYLAND_", "DBUS_", "GTK_", "GDK_")
    env = {name: value for name, value in os.environ.items()
           if not name.startswith(dropped)
           and name not in ("DISPLAY", "XAUTHORITY", "SESSION_MANAGER", "XMODIFIERS")}
    home = os.path.join(work, "home")
    runtime = os.path.join(work, "runtime")
    os.makedirs(os.path.join(home, ".config"))
    os.makedirs(os.path.join(home, ".cache"))
    os.makedirs(runtime, mode=0o700)
    env.update({
        "HOME": home,
        "XDG_CONFIG_HOME": os.path.join(home, ".config"),
        "XDG_CACHE_HOME": os.path.join(home, ".cache"),
        "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
        "XDG_RUNTIME_DIR": runtime,
        # A bus that does not exist: no session bus is looked for or started.
        "DBUS_SESSION_BUS_ADDRESS": "unix:path=" + os.path.join(work, "no-bus"),
    })
    return env


def start_window_manager(children, work, env):
    """openbox on the display, with the system's own settings; returns its log."""
    path = os.path.join(work, "openbox.log")
    with open(path, "wb") as log:
        children.start(["openbox", "--sm-disable"], env=env, stdin=subprocess.DEVNULL,
                       stdout=log, stderr=log)

    def managing():
        # wmctrl answers once a window manager has announced itself on the display.
        return subprocess.run(["wmctrl", "-m"], env=env, stdin=subprocess.DEVNULL,
                              capture_output=True, timeout=time_left()).returncode == 0
    poll("openbox to manage the display", managing)
    return path


def start_xvfb(children, work):
    """Xvfb on a display of its own; returns the display and the server's log."""
    try:
        _, display, log = xvfb_display.start(
            children.start, work, f"{SCREEN_WIDTH}x{SCREEN_HEIGHT}x24", time_left(),
            ("-noreset", "-dpi", "96"))
    except xvfb_display.NotStarted as error:
        raise Failure(str(error)) from None
    return display, log


class WindowInfo:
    """A window as the grab helper sees it: the client's place and size on the screen, the frame
    around it and its _NET_WM_STATE atoms."""

    def __init__(self, reply):
        words = reply.split()
        if len(words) < 9 or words[0] != "ok":
            raise Failure(f"the grab helper cannot describe the window: {reply}")
        self.x, self.y, self.width, self.height, left, right, top, bottom = map(int, words[1:9])
        self.extents = (left, right, top, bottom)
        self.frame = (self.x - left, self.y - top, self.width + left + right,
                      self.height + top + bottom)
        self.states = words[9:]

    @property
    def large(self):
        return any(large in state for state in self.states for large in LARGE_STATES)

    def frame_twips(self, scale=1.0):
        """(width, height, left, top) of the frame, as the settings file holds them. Twips are
        logical pixels, and Qt turns the client's place and size and each side of the frame
        into logical pixels on its own, so a frame one device pixel wide is a whole logical
        pixel at any scale, and the frame's place is the client's less the sides."""
        def logical(n):
            return logical_length(n, scale)
        left, right, top, bottom = self.extents
        width = logical(self.width) + logical(left) + logical(right)
        height = logical(self.height) + logical(top) + logical(bottom)
        x = logical(self.x) - logical(left)
        y = logical(self.y) - logical(top)
        return tuple(n * TWIPS_PER_PIXEL for n in (width, height, x, y))

    def frame_within_screen(self, scale=1.0):
        """Whether the frame lies on the screen, in logical pixels: at a ratio such as 1.5 Qt
        rounds the screen's 1024 device pixels up to 683 logical ones, so a frame at the right
        edge may end half a logical pixel past the device's last one."""
        width, height, x, y = (n // TWIPS_PER_PIXEL for n in self.frame_twips(scale))
        screen_width = logical_length(SCREEN_WIDTH, scale)
        screen_height = logical_length(SCREEN_HEIGHT, scale)
        return x >= 0 and y >= 0 and x + width <= screen_width and y + height <= screen_height


class Grabber:
    """The grab helper, kept running: it grabs windows, reads pictures and watches the display
    for windows being mapped, placed or asked to be maximised."""

    def __init__(self, children, path, env, log):
        self.process = children.start([path], env=env, stdin=subprocess.PIPE,
                                      stdout=subprocess.PIPE, stderr=log, bufsize=0)
        self.buffer = b""
        self.last_error = None
        # The watch must be on before the program starts.
        if self.answer() != "ready":
            raise Failure("the grab helper did not start")

    def answer(self):
        line, self.buffer = read_line(self.process.stdout.fileno(), self.buffer, time_left())
        if line is None:
            raise Failure(f"the grab helper ended (status {self.process.wait()})")
        return line

    def ask(self, request):
        self.process.stdin.write((request + "\n").encode())
        self.process.stdin.flush()
        return self.answer()

    def events(self):
        events = []
        line = self.ask("events")
        while line != "end":
            events.append(line)
            line = self.answer()
        return events

    def _picture(self, request):
        reply = self.ask(request)
        words = reply.split()
        if len(words) == 4 and words[0] == "ok":
            return (int(words[1]), int(words[2]), words[3]), reply
        return None, reply

    def grab(self, window, path):
        """(width, height, digest) of the window's pixels, or None; last_error says why."""
        picture, reply = self._picture(f"grab {window} {path}")
        self.last_error = None if picture else reply
        return picture

    def window(self, window):
        return WindowInfo(self.ask(f"window {window}"))

    def normal_hints(self, window):
        """The words of the window's WM_NORMAL_HINTS, as the ICCCM orders them."""
        words = self.ask(f"hints {window}").split()
        if words[:1] != ["ok"]:
            raise Failure(f"the grab helper cannot read the size hints: {' '.join(words)}")
        return [int(word) for word in words[1:]]

    def close(self, window):
        if self.ask(f"close {window}") != "ok":
            raise Failure(f"the grab helper cannot close window {window}")

    def digest(self, path):
        picture, reply = self._picture(f"digest {path}")
        if picture is None:
            raise Failure(f"the grab helper cannot read {path}: {reply}")
        return picture


def read_png(path):
    """(width, height, rows of RGB bytes) of an 8-bit, non-interlaced RGB or RGBA PNG file."""
    with open(path, "rb") as file:
        data = file.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise Failure(f"{path} is not a PNG file")
    position, chunks, header = 8, [], None
    while position + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[position:position + 8])
        body = data[position + 8:position + 8 + length]
        position += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            chunks.append(body)
        elif kind == b"IEND":
            break
    if header is None:
        raise Failure(f"{path} has no header")
    width, height, depth, color, _, _, interlace = header
    if depth != 8 or color not in (2, 6) or interlace:
        raise Failure(f"{path}: only 8-bit non-interlaced RGB and RGBA pictures are read here")
    channels = 3 if color == 2 else 4
    stride = width * channels
    raw = zlib.decompress(b"".join(chunks))
    rows, previous = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                corner = previous[i - channels] if i >= channels else 0
                guess = left + up - corner
                pa, pb, pc = abs(guess - left), abs(guess - up), abs(guess - corner)
                predictor = left if pa <= pb and pa <= pc else up if pb <= pc else corner
                line[i] = (line[i] + predictor) & 0xFF
        previous = line
        rows.append(bytes(line) if channels == 3 else
                    bytes(b for i, b in enumerate(line) if i % 4 != 3))
    return width, height, rows


def describe_difference(actual_path, expected_path, scale=1.0):
    actual_width, actual_height, actual = read_png(actual_path)
    width, height, expected = read_png(expected_path)
    if (actual_width, actual_height) != (width, height):
        return (f"the window is {actual_width}x{actual_height} pixels, "
                f"the headless one {width}x{height}")
    cells, count = set(), 0
    for y in range(height):
        if actual[y] == expected[y]:
            continue
        for x in range(width):
            if actual[y][3 * x:3 * x + 3] != expected[y][3 * x:3 * x + 3]:
                count += 1
                cells.add((int(x / scale) // CELL_WIDTH, int(y / scale) // CELL_HEIGHT))
    shown = ", ".join(f"({column},{row})" for column, row in sorted(cells)[:12])
    more = " ..." if len(cells) > 12 else ""
    return f"{count} pixels differ, in the cells (column,row) {shown}{more}"


def with_geometry(settings, geometry):
    """A settings file's bytes with its first three lines holding (width, height, left, top)."""
    width, height, left, top = geometry
    lines = settings.split(b"\r\n")
    lines[:3] = [str(width).encode(), f"{height},{left}".encode(), str(top).encode()]
    return b"\r\n".join(lines)


def stored_geometry(settings):
    lines = settings.split(b"\r\n")
    height, _, left = lines[1].partition(b",")
    return tuple(int(n) for n in (lines[0], height, left, lines[2]))


class Run:
    def __init__(self, kalvoro, headless, grabber_path, window_manager=None, scale=1.0):
        self.kalvoro_path = kalvoro
        self.headless_path = headless
        self.grabber_path = grabber_path
        self.window_manager = window_manager
        self.scale = scale
        self.children = Children()
        self.work = None
        self.keep = []  # pictures worth keeping when the test fails
        self.grabber = None
        self.kalvoro = None
        self.window = None
        self.place = None
        self.focused = False
        self.grabs = 0
        self.checkpoints = 0
        self.starts = 0
        self.last_info = None  # the window at the last checkpoint
        # Large states asked of the window manager on purpose and not yet seen asked for; any
        # other request for one is the program's own and fails the test.
        self.large_requests = 0
        # Until the next checkpoint the window may cover the screen, as asked.
        self.large_expected = False
        # Whether, since asked, the window covered the screen or asked to leave a large state.
        self.large_handled = False

    # --- X side ---

    def x_env(self):
        return dict(self.env, DISPLAY=self.display, QT_QPA_PLATFORM="xcb")

    def scale_env(self):
        """What puts Qt on the scaled screen. Qt 6 scales by default; the ratio is passed
        through whole or not, rather than rounded to a whole number."""
        if self.scale == 1:
            return {}
        return {"QT_SCREEN_SCALE_FACTORS": str(self.scale), "QT_ENABLE_HIGHDPI_SCALING": "1",
                "QT_SCALE_FACTOR_ROUNDING_POLICY": "PassThrough"}

    def program_env(self):
        # Only the program is scaled: the grab helper reads the X window's own pixels.
        return dict(self.x_env(), **self.scale_env())

    def device(self, length):
        return device_length(length, self.scale)

    def logical_screen(self):
        """The screen's size as the program sees it."""
        return (logical_length(SCREEN_WIDTH, self.scale),
                logical_length(SCREEN_HEIGHT, self.scale))

    def xdotool(self, *args, allowed=(0,)):
        result = subprocess.run(["xdotool", *map(str, args)], env=self.x_env(),
                                stdin=subprocess.DEVNULL, capture_output=True,
                                timeout=time_left())
        if result.returncode not in allowed:
            raise Failure(f"xdotool {' '.join(map(str, args))} failed with status "
                          f"{result.returncode}: {result.stderr.decode(errors='replace').strip()}")
        return result.stdout.decode("utf-8", "replace")

    def visible_windows(self, pattern):
        # xdotool answers 1 when no window matches.
        return self.xdotool("search", "--onlyvisible", "--name", pattern, allowed=(0, 1)).split()

    def still_running(self):
        if self.kalvoro.poll() is not None:
            raise Failure(f"kalvoro ended early with status {self.kalvoro.returncode}")

    def find_window(self):
        def probe():
            self.still_running()
            found = self.visible_windows("^Kalvoro v")
            if len(found) > 1:
                raise Failure(f"more than one calculator window is shown: {found}")
            return found[0] if found else None
        self.window = poll("the calculator window to be shown", probe)

    def info(self):
        return self.grabber.window(self.window)

    def geometry(self):
        """The client's place and size on the screen, as xdotool sees it."""
        fields = {}
        for line in self.xdotool("getwindowgeometry", "--shell", self.window).splitlines():
            name, _, value = line.partition("=")
            fields[name] = value
        return (int(fields["X"]), int(fields["Y"]), int(fields["WIDTH"]), int(fields["HEIGHT"]))

    def wmctrl(self, *args):
        result = subprocess.run(["wmctrl", *map(str, args)], env=self.x_env(),
                                stdin=subprocess.DEVNULL, capture_output=True,
                                timeout=time_left())
        if result.returncode != 0:
            raise Failure(f"wmctrl {' '.join(map(str, args))} failed with status "
                          f"{result.returncode}: {result.stderr.decode(errors='replace').strip()}")

    def close(self):
        """Closes the window as a user does: by the window manager, or without one by the
        message a window manager's close button sends."""
        if self.window_manager:
            self.wmctrl("-i", "-c", self.window)
        else:
            self.grabber.close(self.window)

    def wait_for_end(self, what):
        try:
            status = self.kalvoro.wait(timeout=time_left())
        except subprocess.TimeoutExpired:
            raise Failure(f"{what} did not end the program") from None
        if status != 0:
            raise Failure(f"the program ended with status {status} after {what}")
        self.check_display_events(what)

    def settle(self, what, probe=lambda info: True):
        """The window once the window manager, if any, has framed it and `probe` holds."""
        last = [None]

        def framed():
            self.still_running()
            last[0] = self.info()
            return (not self.window_manager or any(last[0].extents)) and probe(last[0])
        try:
            poll(what, framed)
        except TimedOut as error:
            frame = last[0].frame if last[0] else None
            raise Failure(f"{error}; the frame (x, y, width, height) is {frame}") from None
        return last[0]

    def settle_at_stored_size(self, what, probe=lambda info: True):
        """The window once its frame has the outer size the settings file gave it and `probe`
        holds. The program sizes the client to that frame as soon as it knows the frame; until
        the window manager has done so, X shows the frame around the first client."""
        size = stored_geometry(self.start_settings_data)[:2]
        return self.settle(f"{what}, with a frame of {size[0]} x {size[1]} twips",
                           lambda info: info.frame_twips(self.scale)[:2] == size and probe(info))

    def make_large(self, state):
        """Asks the window manager for a large state and waits until the window has turned it
        back, made large or not yet, and is at its normal size and place again."""
        before = self.info()
        self.large_expected = True
        self.large_handled = False
        self.large_requests += 1
        self.wmctrl("-i", "-r", self.window, "-b", "add," + state)

        events = []

        def seen():
            self.still_running()
            events.extend(self.check_display_events(f"asking for {state}"))
            return self.large_handled
        try:
            poll(f"openbox to make the window {state}, or the window to turn it back", seen)
        except TimedOut as error:
            shown = "\n  ".join(events[-20:])
            raise Failure(f"{error}; the display's events meanwhile:\n  {shown}") from None
        self.settle(f"the window to turn back from {state} to its normal size and place",
                    lambda info: (not info.large and info.frame == before.frame and
                                  (info.x, info.y) == (before.x, before.y)))

    def focus(self):
        # Without a window manager the focus is set directly; the window must be viewable first.
        def probe():
            self.still_running()
            self.xdotool("windowfocus", self.window, allowed=(0, 1))
            # Before any focus is set, X answers PointerRoot, which xdotool reports as an error.
            return self.xdotool("getwindowfocus", allowed=(0, 1)).strip() == self.window
        poll("the keyboard focus on the calculator window", probe)
        self.focused = True

    def send(self, step):
        if step[0] == "type":
            self.xdotool("type", "--delay", KEY_DELAY_MS, "--", step[1])
        elif step[0] == "key":
            self.xdotool("key", "--delay", KEY_DELAY_MS, step[1])
        elif step[0] == "resize":
            # The X window is sized in device pixels.
            self.xdotool("windowsize", self.window, self.device(step[1]), self.device(step[2]))
        elif step[0] == "large":
            self.make_large(step[1])

    # --- headless side ---

    @staticmethod
    def headless_lines(steps):
        lines = []
        for step in steps:
            if step[0] == "type":
                lines.append("type " + step[1])
            elif step[0] == "key":
                lines.append(HEADLESS_KEYS[step[1]])
            elif step[0] == "resize":
                lines.append(f"resize {step[1]} {step[2]}")
        return lines

    def headless(self, lines, settings=None):
        args = [self.headless_path] + (["--settings", settings] if settings else [])
        if self.scale != 1:
            args += ["--scale", str(self.scale)]
        result = subprocess.run(args, input="\n".join(lines + [""]).encode(),
                                env=dict(self.env, QT_QPA_PLATFORM="offscreen"),
                                capture_output=True, timeout=time_left())
        if result.returncode != 0:
            raise Failure(f"kalvoro-headless failed with status {result.returncode}: "
                          f"{result.stderr.decode(errors='replace').strip()}")
        return result.stdout.decode("utf-8")

    def expected(self, steps, name, settings=None):
        """The headless state, screen and the pictures of both cursor phases."""
        shown = os.path.join(self.pictures, f"{name}-headless.png")
        blinked = os.path.join(self.pictures, f"{name}-headless-after-tick.png")
        output = self.headless(self.headless_lines(steps) +
                               ["state", "screen", f"png {shown}", "tick", f"png {blinked}"],
                               settings)
        state_line, _, screen = output.partition("\n")
        pictures = {}
        for path in (shown, blinked):
            pictures.setdefault(self.grabber.digest(path), path)
        return json.loads(state_line), screen, pictures

    # --- checks ---

    def check_display_events(self, label):
        """Whatever happened on the display since the last look: only the calculator window may
        be mapped, and nothing may be maximised or cover the screen unless the test asked the
        window manager for it. Returns the events."""
        events = self.grabber.events()
        for event in events:
            kind, _, rest = event.partition(" ")
            window, _, rest = rest.partition(" ")
            if kind == "map" and window != self.window:
                if self.window_manager and rest == "":
                    continue  # a frame, with the client inside it
                if rest == DEBUG_TITLE:
                    raise Failure(f"by {label}: the debug window was shown")
                raise Failure(f"by {label}: a window other than the calculator was shown: "
                              f"{rest!r}")
            if kind == "state":
                action, *atoms = rest.split()
                large = any(large in a for a in atoms for large in LARGE_STATES)
                if action in ("1", "2") and large:
                    if window == self.window and self.large_requests > 0:
                        self.large_requests -= 1
                    else:
                        raise Failure(f"by {label}: a window asked to be maximised: "
                                      f"{' '.join(atoms)}")
                if action == "0" and large and window == self.window and self.large_expected:
                    self.large_handled = True
            if kind == "configure":
                width, height = (int(n) for n in rest.split()[2:4])
                if width >= SCREEN_WIDTH and height >= SCREEN_HEIGHT:
                    if not self.large_expected:
                        raise Failure(f"by {label}: a window covered the whole screen "
                                      f"({width}x{height})")
                    self.large_handled = True
        return events

    def check_size_hints(self, label):
        """The window manager may give the window any size from one cell up: a resize step, if
        any, is one device pixel, and the base size is the minimum, one cell."""
        hints = self.grabber.normal_hints(self.window)
        if len(hints) != 18:
            raise Failure(f"{label}: WM_NORMAL_HINTS has {len(hints)} words, not 18")
        flags = hints[0]
        one_cell = [self.device(CELL_WIDTH), self.device(CELL_HEIGHT)]
        if not flags & SIZE_HINTS_MIN or hints[5:7] != one_cell:
            raise Failure(f"{label}: the minimum size hint is {hints[5:7]}, not {one_cell}")
        if flags & SIZE_HINTS_STEP and hints[9:11] != [1, 1]:
            raise Failure(f"{label}: the window asks to be resized in steps of {hints[9:11]} "
                          "device pixels")
        if flags & SIZE_HINTS_BASE and hints[15:17] != one_cell:
            raise Failure(f"{label}: the base size hint is {hints[15:17]}, not {one_cell}")

    def check_windows(self, label, state):
        self.check_display_events(label)
        self.check_size_hints(label)
        if self.large_requests:
            raise Failure(f"{label}: the display showed no request for a large state, though "
                          f"the test made one")
        self.large_expected = False
        if self.visible_windows(DEBUG_TITLE):
            raise Failure(f"{label}: the debug window is shown")
        others = [w for w in self.visible_windows(".") if w != self.window]
        if others:
            names = [self.xdotool("getwindowname", w, allowed=(0, 1)).strip() for w in others]
            raise Failure(f"{label}: other windows are shown: {names}")
        info = self.last_info = self.info()
        x, y, width, height = info.x, info.y, info.width, info.height
        if info.large:
            raise Failure(f"{label}: the window is in the states {info.states}")
        if width >= SCREEN_WIDTH and height >= SCREEN_HEIGHT:
            raise Failure(f"{label}: the window covers the whole screen ({width}x{height})")
        expected = (self.device(state["clientWidth"]), self.device(state["clientHeight"]))
        if (width, height) != expected:
            raise Failure(f"{label}: the window is {width}x{height} device pixels, the headless "
                          f"client {state['clientWidth']}x{state['clientHeight']} logical, "
                          f"{expected[0]}x{expected[1]} device pixels")
        if self.place is None:
            self.place = (x, y)
        elif (x, y) != self.place:
            raise Failure(f"{label}: the window moved from {self.place} to {(x, y)}")
        title = self.xdotool("getwindowname", self.window).rstrip("\n")
        if title != state["title"]:
            raise Failure(f"{label}: the title is {title!r}, the headless one {state['title']!r}")
        if self.focused and self.xdotool("getwindowfocus").strip() != self.window:
            raise Failure(f"{label}: the calculator window lost the keyboard focus")

    def check_pixels(self, label, name, pictures, screen):
        # Every cursor phase the headless runner draws must show up, so the cursor's place is
        # checked too; the block blinks every 700 ms.
        unseen = set(pictures)
        last = [None]

        def probe():
            self.still_running()
            self.grabs += 1
            path = os.path.join(self.pictures, f"{name}-window-{self.grabs}.png")
            answer = self.grabber.grab(self.window, path)
            if answer is None:
                return False
            if answer in pictures:
                unseen.discard(answer)
                os.remove(path)
            else:
                if last[0]:
                    os.remove(last[0])
                last[0] = path
            return not unseen

        try:
            poll(f"the window to show the headless pictures ({label})", probe)
        except TimedOut:
            lines = [f"{label}: the window never showed what kalvoro-headless draws"]
            for digest, path in pictures.items():
                if digest in unseen:
                    lines.append(f"  never shown: {os.path.basename(path)}")
                    if last[0]:
                        lines.append(f"    the last picture grabbed against it: "
                                     f"{describe_difference(last[0], path, self.scale)}")
            if last[0]:
                self.keep.append(last[0])
            if self.grabber.last_error:
                lines.append(f"  the last grab failed: {self.grabber.last_error}")
            self.keep.extend(pictures.values())
            lines.append("  the headless screen:")
            lines.extend("    " + row for row in screen.splitlines())
            raise Failure("\n".join(lines))
        if last[0]:
            os.remove(last[0])

    def check_margins(self, label, name, state):
        """Right of Line1 and below Line2 the grab is black, whatever the headless one shows."""
        path = os.path.join(self.pictures, f"{name}-window-margins.png")
        if self.grabber.grab(self.window, path) is None:
            raise Failure(f"{label}: the window could not be grabbed: {self.grabber.last_error}")
        width, height, rows = read_png(path)
        # Line1 stands in the column of client pixels just right of the grid, Line2 in the row
        # just below it; each is one client pixel wide.
        right = self.device(state["bWidth"] * CELL_WIDTH + 1)
        below = self.device(state["bHeight"] * CELL_HEIGHT + 1)
        if right >= width or below >= height:
            raise Failure(f"{label}: no margin right of x {right} or below y {below} in a "
                          f"{width}x{height} window")
        lit = [(x, y) for y in range(height) for x in range(width)
               if (x >= right or y >= below) and rows[y][3 * x:3 * x + 3] != b"\0\0\0"]
        if lit:
            self.keep.append(path)
            shown = ", ".join(f"({x},{y})" for x, y in lit[:12])
            raise Failure(f"{label}: {len(lit)} device pixels right of x {right} or below "
                          f"y {below} are not black: {shown}{' ...' if len(lit) > 12 else ''}")
        os.remove(path)

    def checkpoint(self, label, steps, settings=None, margins=False):
        self.checkpoints += 1
        name = f"{self.checkpoints:02d}"
        state, screen, pictures = self.expected(steps, name, settings)
        self.check_pixels(label, name, pictures, screen)
        if margins:
            self.check_margins(label, name, state)
        self.check_windows(label, state)
        print(f"e2e: ok: {label}")

    def check_settings(self, steps):
        folder = os.path.dirname(self.program)
        written = os.path.join(folder, "set.ini")
        if not os.path.exists(written):
            raise Failure("exit wrote no set.ini beside the program")
        leftovers = sorted(set(os.listdir(folder)) - {"kalvoro", "set.ini"})
        if leftovers:
            raise Failure(f"files left beside the program: {leftovers}")
        with open(written, "rb") as file:
            data = file.read()
        lines = data.decode("latin-1").splitlines()
        if len(lines) != 516:
            raise Failure(f"set.ini has {len(lines)} lines, not 516")
        if lines[3] != '"h"':
            raise Failure(f"set.ini keeps the output base as {lines[3]!r}, not hexadecimal")
        names = lines[4::2]
        if '"ab"' not in names or lines[5 + 2 * names.index('"ab"')] != "7":
            raise Failure("set.ini does not hold ab = 7")
        # The same keys in the headless runner write the same file: the window's size in twips
        # (no frame without a window manager), its place, the base and every variable.
        reference = os.path.join(self.work, "headless-set.ini")
        self.headless(self.headless_lines(steps), settings=reference)
        with open(reference, "rb") as file:
            expected = file.read()
        if self.window_manager:
            # The headless window has no frame: the geometry is the real frame's.
            expected = with_geometry(expected, self.last_info.frame_twips(self.scale))
        if data != expected:
            differing = [f"{i + 1} ({a!r}, not {b!r})" for i, (a, b) in enumerate(
                zip(lines, expected.decode("latin-1").splitlines())) if a != b]
            raise Failure(f"set.ini differs from the headless runner's at lines "
                          f"{', '.join(differing[:10])}")
        if os.path.exists(os.path.join(self.env["XDG_CONFIG_HOME"], "kalvoro")):
            raise Failure("the program used the per-user folder though its own is writable")

    # --- the run ---

    def prepare(self):
        self.work = tempfile.mkdtemp(prefix="kalvoro-e2e-")
        # A copied program cannot start from a folder mounted without execution.
        if os.statvfs(self.work).f_flag & os.ST_NOEXEC:
            shutil.rmtree(self.work)
            self.work = tempfile.mkdtemp(prefix="kalvoro-e2e-", dir=os.getcwd())
        self.pictures = os.path.join(self.work, "pictures")
        os.makedirs(self.pictures)
        self.env = base_environment(self.work)

    def start_program(self):
        """Starts the program and finds its window; the settings file it starts from is kept
        for the headless runner, which reads the same one."""
        self.starts += 1
        written = os.path.join(os.path.dirname(self.program), "set.ini")
        self.start_settings = os.path.join(self.work, f"start-{self.starts}.ini")
        self.start_settings_data = b""
        if os.path.exists(written):
            shutil.copy(written, self.start_settings)
            with open(written, "rb") as file:
                self.start_settings_data = file.read()
        self.kalvoro_log = os.path.join(self.work, f"kalvoro-{self.starts}.log")
        with open(self.kalvoro_log, "wb") as log:
            self.kalvoro = self.children.start([self.program], cwd=self.work,
                                               env=self.program_env(), stdin=subprocess.DEVNULL,
                                               stdout=log, stderr=log)
        self.window = None
        self.place = None
        self.focused = False
        self.find_window()

    def settings_path(self):
        return os.path.join(os.path.dirname(self.program), "set.ini")

    def read_settings(self):
        with open(self.settings_path(), "rb") as file:
            return file.read()

    def store_geometry(self, geometry):
        data = with_geometry(self.read_settings(), geometry)
        with open(self.settings_path(), "wb") as file:
            file.write(data)

    def check_saved_place(self, label):
        """Closes the window and checks the file holds the frame's size and place."""
        frame = self.info().frame_twips(self.scale)
        self.close()
        self.wait_for_end(f"closing ({label})")
        saved = stored_geometry(self.read_settings())
        if saved != frame:
            raise Failure(f"{label}: set.ini holds (width, height, left, top) {saved} twips, "
                          f"the window's frame was {frame}")

    def off_screen_places(self, size):
        """A stored place on the screen puts the frame's top-left there, not the client's; one
        off the screen, or with the title bar above it, ends with the whole frame on the screen.
        The place the frame has is saved."""
        width, height = size
        for left, top in ((3000, 3000), (-30000, -30000), (30000, 30000), (1500, -150)):
            label = f"a place stored at {left}, {top} twips"
            self.store_geometry((width, height, left, top))
            self.start_program()
            # Where the frame goes: as near the stored place as the screen lets it, in the
            # logical pixels the program places it by; the frame has the stored size.
            screen = self.logical_screen()
            expected = (min(max(left // TWIPS_PER_PIXEL, 0), screen[0] - width // TWIPS_PER_PIXEL),
                        min(max(top // TWIPS_PER_PIXEL, 0), screen[1] - height // TWIPS_PER_PIXEL))

            def placed(info):
                place = [n // TWIPS_PER_PIXEL for n in info.frame_twips(self.scale)[2:]]
                return tuple(place) == expected and info.frame_within_screen(self.scale)
            self.settle_at_stored_size(f"the frame to lie on the screen at {expected} ({label})",
                                       placed)
            self.check_saved_place(label)
            print(f"e2e: ok: {label} comes back within the screen")

    def oversized_stored_sizes(self):
        """A stored size larger than the screen along a side is cut to the screen along it, the
        frame then lies on the screen, and the size it was cut to is saved. One side at a time:
        a window as large as the screen both ways counts as covering it."""
        screen = self.logical_screen()
        left, top = 200, 200
        for width, height in ((screen[0] + 76, 300), (400, screen[1] + 72)):
            label = f"a size stored as {width} x {height} pixels"
            self.store_geometry(tuple(n * TWIPS_PER_PIXEL for n in (width, height, left, top)))
            self.start_program()
            size = (min(width, screen[0]), min(height, screen[1]))
            expected = size + tuple(min(place, whole - side)
                                    for place, whole, side in zip((left, top), screen, size))

            def fitted(info):
                frame = [n // TWIPS_PER_PIXEL for n in info.frame_twips(self.scale)]
                # Within a pixel: at a fractional ratio the frame's sides round on their own.
                return (all(abs(a - b) <= 1 for a, b in zip(frame, expected))
                        and info.frame_within_screen(self.scale))
            self.settle(f"the frame to be fitted to the screen as {expected} ({label})", fitted)
            self.check_saved_place(label)
            print(f"e2e: ok: {label} is fitted to the screen")

    def closes_while_large(self):
        """Closed while maximised or full screen, the window saves its normal geometry."""
        for state in (MAXIMISED, FULL_SCREEN) * 2:
            normal = stored_geometry(self.read_settings())
            self.start_program()
            self.settle("the window to take its stored geometry",
                        lambda info: info.frame_twips(self.scale) == normal)
            self.large_expected = True
            self.large_requests += 1
            # Back to back: the close comes while the window manager is still at it.
            self.wmctrl("-i", "-r", self.window, "-b", "add," + state)
            self.wmctrl("-i", "-c", self.window)
            self.wait_for_end(f"closing while {state}")
            self.large_expected = False
            saved = stored_geometry(self.read_settings())
            if saved != normal:
                raise Failure(f"closed while {state}: set.ini holds (width, height, left, top) "
                              f"{saved} twips, the normal window's is {normal}")
            print(f"e2e: ok: closed while {state}, the normal geometry is saved")

    def smallest_sizes(self, place):
        """The window never gets smaller than one cell: sized by hand (with a window manager)
        or from the settings file."""
        one_cell = (CELL_WIDTH, CELL_HEIGHT)
        one_cell_device = (self.device(CELL_WIDTH), self.device(CELL_HEIGHT))
        if self.window_manager:
            self.start_program()
            # Sized by hand only once the program has sized itself, or its own size comes last.
            self.settle_at_stored_size("the window to be framed")
            self.xdotool("windowsize", self.window, 1, 1)
            self.settle("the window to keep its minimum size",
                        lambda info: (info.width, info.height) == one_cell_device)
            self.checkpoint("sized to 1 x 1, the window keeps one cell", [resize(*one_cell)],
                            self.start_settings)
            self.check_saved_place("sized to 1 x 1")
            self.start_program()
            self.settle("the window to start as it was saved",
                        lambda info: (info.width, info.height) == one_cell_device)
            self.checkpoint("started again, still one cell", [resize(*one_cell)],
                            self.start_settings)
            self.check_saved_place("started again at one cell")
        for width, height in ((1, 1), (0, 0), (-600, -900)):
            label = f"a size stored as {width} x {height} twips"
            self.store_geometry((width, height) + place)
            self.start_program()
            self.settle(f"the window to be framed ({label})")
            # The headless runner raises the stored size the same way.
            self.checkpoint(f"{label} raised to one cell", [], self.start_settings)
            if (self.last_info.width, self.last_info.height) != one_cell_device:
                raise Failure(f"{label}: the client is {self.last_info.width}x"
                              f"{self.last_info.height}, not one cell")
            self.check_saved_place(label)

    def steps_for_this_run(self):
        """STEPS, without a window manager less the steps that need one and their checks."""
        kept = []
        dropped = False
        for step in STEPS:
            if not self.window_manager and step[0] in WINDOW_MANAGER_STEPS:
                dropped = True
                continue
            if not (dropped and step[0] == "check"):
                kept.append(step)
            dropped = False
        return kept

    def run(self):
        self.prepare()
        self.display, self.xvfb_log = start_xvfb(self.children, self.work)
        if self.window_manager:
            self.wm_log = start_window_manager(self.children, self.work, self.x_env())
        self.grab_log = os.path.join(self.work, "grab.log")
        with open(self.grab_log, "wb") as log:
            self.grabber = Grabber(self.children, self.grabber_path, self.x_env(), log)
        # set.ini is kept beside the executable, so the program runs from a folder of its own.
        folder = os.path.join(self.work, "program")
        os.makedirs(folder)
        self.program = os.path.join(folder, "kalvoro")
        shutil.copy2(self.kalvoro_path, self.program)
        self.start_program()
        steps = self.steps_for_this_run()
        for index, step in enumerate(steps):
            if step[0] == "check":
                self.checkpoint(step[1], steps[:index], margins="margin" in step[2:])
                if index == 0:
                    self.focus()
            else:
                self.still_running()
                self.send(step)
        self.wait_for_end("exit")
        self.check_settings(steps)
        print("e2e: ok: exit ended the program and wrote set.ini")

        # Places and sizes are stored in twips, which are logical pixels: at any scale the
        # checks below are made in logical pixels, and in device pixels only what X shows.
        saved = stored_geometry(self.read_settings())
        self.off_screen_places(saved[:2])
        self.oversized_stored_sizes()
        if self.window_manager:
            self.store_geometry(saved)
            self.closes_while_large()
        self.smallest_sizes(saved[2:])

    def report_logs(self):
        for title, path in (("kalvoro", getattr(self, "kalvoro_log", None)),
                            ("the grab helper", getattr(self, "grab_log", None)),
                            ("openbox", getattr(self, "wm_log", None)),
                            ("Xvfb", getattr(self, "xvfb_log", None))):
            if path and os.path.exists(path):
                with open(path, "rb") as file:
                    text = file.read().decode(errors="replace").strip()
                if text:
                    print(f"--- {title} output (last lines) ---")
                    print("\n".join(text.splitlines()[-30:]))

    def pictures_kept(self):
        # Each run keeps its own: several may run at once in the same folder.
        suffix = f"-{self.window_manager}" if self.window_manager else ""
        if self.scale != 1:
            suffix += f"-scale-{self.scale:g}"
        return os.path.join(os.getcwd(), PICTURES_KEPT + suffix)

    def keep_pictures(self):
        if not self.keep:
            return
        folder = self.pictures_kept()
        os.makedirs(folder, exist_ok=True)
        for path in self.keep:
            if os.path.exists(path):
                shutil.copy(path, folder)
        print(f"e2e: the pictures compared are kept in {folder}")

    def cleanup(self):
        if self.grabber is not None:
            try:
                self.grabber.process.stdin.close()
            except OSError:
                pass
        self.children.stop_all()
        if self.work:
            shutil.rmtree(self.work, ignore_errors=True)


def interrupt(signum, _frame):
    raise Interrupted(f"stopped by signal {signum}")


def main(argv):
    arguments = argv[1:]
    window_manager = None
    scale = 1.0
    if arguments[:1] == ["--window-manager"] and len(arguments) > 1:
        window_manager = arguments[1]
        arguments = arguments[2:]
    if arguments[:1] == ["--scale"] and len(arguments) > 1:
        try:
            scale = float(arguments[1])
        except ValueError:
            scale = 0.0
        arguments = arguments[2:]
    if len(arguments) != 3 or window_manager not in (None, "openbox") or not 1 <= scale <= 3:
        print("\n".join(__doc__.strip().splitlines()[2:4]), file=sys.stderr)
        return 2
    tools = ("Xvfb", "xdotool") + (("openbox", "wmctrl") if window_manager else ())
    for tool in tools:
        if shutil.which(tool) is None:
            print(f"e2e: skipped: {tool} is not installed")
            return SKIP
    for signum in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(signum, interrupt)
    run = Run(*arguments, window_manager=window_manager, scale=scale)
    # Pictures from an earlier failure would be taken for this run's.
    shutil.rmtree(run.pictures_kept(), ignore_errors=True)
    started = time.monotonic()
    try:
        run.run()
    except Exception as error:
        if not isinstance(error, (Failure, Interrupted)):
            traceback.print_exc(file=sys.stdout)
        print(f"e2e: FAILED: {error}")
        run.report_logs()
        run.keep_pictures()
        print("e2e: 0 passed, 1 failed")
        return 1
    finally:
        run.cleanup()
    print(f"e2e: {run.checkpoints} checkpoints and the settings file in "
          f"{time.monotonic() - started:.1f} s")
    print("e2e: 1 passed, 0 failed")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
