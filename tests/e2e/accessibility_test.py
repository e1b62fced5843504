#!/usr/bin/env python3
"""The real kalvoro window as a screen reader reads it, over AT-SPI.

usage: accessibility_test.py KALVORO

Starts Xvfb, a D-Bus session bus of its own and, on it, the accessibility bus with its registry,
enabled as a desktop session enables it. Then runs a copy of KALVORO, finds it among the AT-SPI
applications, types into it with xdotool and reads the screen's text, caret and name back through
AT-SPI, with the events that tell a reader of each change.

Exit status: 0 passed, 1 failed, 77 skipped (Xvfb, xdotool, D-Bus, AT-SPI or its Python
bindings missing).
"""

import os
import shutil
import signal
import subprocess
import sys
import time
import traceback

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import real_window_test as e2e  # noqa: E402  (the X server, the program and xdotool)

SKIP = 77
CELL_WIDTH, CELL_HEIGHT = 8, 14
A11Y_BUS = ["--dest=org.a11y.Bus", "/org/a11y/bus"]


class Skipped(Exception):
    pass


def load_atspi():
    try:
        import gi
        gi.require_version("Atspi", "2.0")
        from gi.repository import Atspi, GLib
    except (ImportError, ValueError) as error:
        raise Skipped(f"the AT-SPI Python bindings are missing ({error})") from None
    return Atspi, GLib


class Run(e2e.Run):
    def __init__(self, kalvoro):
        super().__init__(kalvoro, None, None)
        self.bus_pids = []  # processes the session bus started for us: the launcher and its bus
        self.events = []

    # --- the buses ---

    def dbus_send(self, *args, allowed=(0,)):
        result = subprocess.run(["dbus-send", "--session", "--print-reply", *args],
                                env=self.env, stdin=subprocess.DEVNULL, capture_output=True,
                                timeout=e2e.time_left())
        if result.returncode not in allowed:
            raise e2e.Failure(f"dbus-send {' '.join(args)} failed: "
                              f"{result.stderr.decode(errors='replace').strip()}")
        return result

    def start_session_bus(self):
        log = open(os.path.join(self.work, "dbus.log"), "wb")
        with log:
            bus = self.children.start(
                ["dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1"],
                env=self.env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=log)
        address, _ = e2e.read_line(bus.stdout.fileno(), b"", e2e.time_left())
        if not address:
            raise e2e.Failure("the D-Bus session bus did not start")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address.strip()

    def start_accessibility_bus(self):
        # Asking for the address starts the bus launcher, which starts the accessibility bus.
        result = self.dbus_send(*A11Y_BUS, "org.a11y.Bus.GetAddress", allowed=(0, 1))
        if result.returncode != 0:
            error = result.stderr.decode(errors="replace").strip()
            if "ServiceUnknown" in error:
                raise Skipped("at-spi2-core is not installed")
            raise e2e.Failure(f"the accessibility bus did not start: {error}")
        reply = self.dbus_send("--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                               "org.freedesktop.DBus.GetConnectionUnixProcessID",
                               "string:org.a11y.Bus")
        self.bus_pids.append(int(reply.stdout.split()[-1]))
        self.dbus_send(*A11Y_BUS, "org.freedesktop.DBus.Properties.Set",
                       "string:org.a11y.Status", "string:IsEnabled", "variant:boolean:true")

    def stop_bus_processes(self):
        # They end with the session bus; any left is stopped by its own PID.
        for pid in self.bus_pids:
            end = time.monotonic() + 5
            while time.monotonic() < end and os.path.exists(f"/proc/{pid}"):
                time.sleep(0.05)
            if os.path.exists(f"/proc/{pid}"):
                try:
                    os.kill(pid, signal.SIGTERM)
                except ProcessLookupError:
                    pass

    # --- AT-SPI ---

    def listen(self):
        os.environ.update(DBUS_SESSION_BUS_ADDRESS=self.env["DBUS_SESSION_BUS_ADDRESS"],
                          DISPLAY=self.display)
        self.Atspi, self.GLib = load_atspi()
        if self.Atspi.init() not in (0, 1):  # 1: already set up
            raise e2e.Failure("AT-SPI did not start")

        def heard(event):
            self.events.append((event.type, event.detail1, event.detail2,
                                event.any_data if isinstance(event.any_data, str) else None,
                                event.source))
        self.listener = self.Atspi.EventListener.new(heard)
        # Before the program starts, so that it knows from the first event that someone listens.
        for kind in ("object:text-changed", "object:text-caret-moved",
                     "object:property-change:accessible-name"):
            self.listener.register(kind)

    def pump(self):
        context = self.GLib.MainContext.default()
        while context.iteration(False):
            pass

    def wait(self, what, probe):
        def pumped():
            self.still_running()
            self.pump()
            return probe()
        return e2e.poll(what, pumped)

    def find_screen(self):
        def probe():
            desktop = self.Atspi.get_desktop(0)
            for i in range(desktop.get_child_count()):
                app = desktop.get_child_at_index(i)
                if app is None or app.get_name() != "Kalvoro":
                    continue
                for j in range(app.get_child_count()):
                    window = app.get_child_at_index(j)
                    if window is not None and window.get_name().startswith("Kalvoro v"):
                        return window
            return None
        return self.wait("the calculator among the AT-SPI applications", probe)

    def text(self):
        return self.Atspi.Text.get_text(self.screen, 0, -1)

    def caret(self):
        return self.Atspi.Text.get_caret_offset(self.screen)

    def heard(self, kind):
        return [event for event in self.events
                if event[0].startswith(kind) and event[4] == self.screen]

    # --- the run ---

    def run(self):
        self.prepare()
        self.display, self.xvfb_log = e2e.start_xvfb(self.children, self.work)
        self.start_session_bus()
        self.start_accessibility_bus()
        self.listen()
        folder = os.path.join(self.work, "program")
        os.makedirs(folder)
        self.program = os.path.join(folder, "kalvoro")
        shutil.copy2(self.kalvoro_path, self.program)
        self.kalvoro_log = os.path.join(self.work, "kalvoro.log")
        with open(self.kalvoro_log, "wb") as log:
            self.kalvoro = self.children.start([self.program], cwd=self.work, env=self.x_env(),
                                               stdin=subprocess.DEVNULL, stdout=log, stderr=log)
        self.find_window()
        self.screen = self.find_screen()
        self.check_first_screen()
        self.focus()
        self.check_a_result()
        self.check_the_name()
        print("a11y: ok: the screen, its caret, its cells and its name read through AT-SPI")

    def check_first_screen(self):
        role = self.screen.get_role()
        if role != self.Atspi.Role.TERMINAL:
            raise e2e.Failure(f"the screen's role is {role.value_nick}, not terminal")
        if self.screen.get_name() != "Kalvoro v1.00 (10進数)":
            raise e2e.Failure(f"the screen is named {self.screen.get_name()!r}")
        _, _, width, height = self.geometry()
        self.columns, self.rows = width // CELL_WIDTH, height // CELL_HEIGHT
        text = self.text()
        if text != (" " * self.columns + "\n") * self.rows:
            raise e2e.Failure(f"the first screen reads {text!r}")
        if self.caret() != 0:
            raise e2e.Failure(f"the first caret is at {self.caret()}")
        # Cells are 8 x 14 pixels from the client's corner, and a point in one is its offset.
        x, y = self.client_origin()
        offset = self.offset(3, 2)
        box = self.Atspi.Text.get_character_extents(self.screen, offset,
                                                    self.Atspi.CoordType.SCREEN)
        expected = (x + 3 * CELL_WIDTH, y + 2 * CELL_HEIGHT, CELL_WIDTH, CELL_HEIGHT)
        if (box.x, box.y, box.width, box.height) != expected:
            raise e2e.Failure(f"cell (3, 2) lies at {(box.x, box.y, box.width, box.height)}, "
                              f"not {expected}")
        found = self.Atspi.Text.get_offset_at_point(self.screen, box.x + 4, box.y + 7,
                                                    self.Atspi.CoordType.SCREEN)
        if found != offset:
            raise e2e.Failure(f"the point in cell (3, 2) is offset {found}, not {offset}")

    def client_origin(self):
        # Without a window manager the window's place is its client's.
        x, y, _, _ = self.geometry()
        return x, y

    def offset(self, column, row):
        return row * (self.columns + 1) + column

    def check_a_result(self):
        self.events.clear()
        self.xdotool("type", "--delay", e2e.KEY_DELAY_MS, "--", "1+2")
        self.xdotool("key", "--delay", e2e.KEY_DELAY_MS, "Return")
        row0, row1 = self.offset(0, 0), self.offset(0, 1)
        self.wait("1+2 and its result in the text",
                  lambda: self.text()[row0:row0 + 3] == "1+2" and
                  self.text()[row1:row1 + 2] == " 3")
        # The cursor stays after the result.
        self.wait("the caret after the result", lambda: self.caret() == self.offset(2, 1))
        # Qt answers the older boundary call, not the granularity one.
        line = self.Atspi.Text.get_text_at_offset(self.screen, self.offset(1, 1),
                                                  self.Atspi.TextBoundaryType.LINE_START)
        if (line.content.rstrip(), line.start_offset) != (" 3", row1):
            raise e2e.Failure(f"the result's line reads {line.content!r} from "
                              f"{line.start_offset}")

        def inserted():
            return [(event[1], event[3]) for event in self.heard("object:text-changed:insert")]
        expected = [(0, "1"), (1, "+"), (2, "2"), (self.offset(1, 1), "3")]
        self.wait(f"text-changed events for {expected}", lambda: inserted() == expected)
        self.wait("caret-moved events for each key and the result",
                  lambda: [event[1] for event in self.heard("object:text-caret-moved")] ==
                  [1, 2, 3, self.offset(2, 1)])

    def check_the_name(self):
        self.events.clear()
        self.xdotool("type", "--delay", e2e.KEY_DELAY_MS, "--", "seth")
        self.xdotool("key", "--delay", e2e.KEY_DELAY_MS, "Return")
        self.wait("the name to follow the title",
                  lambda: self.screen.get_name() == "Kalvoro v1.00 (16進数)")
        self.wait("a name-changed event", lambda: self.heard("object:property-change"))

    def cleanup(self):
        super().cleanup()
        self.stop_bus_processes()


def main(argv):
    if len(argv) != 2:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    for tool in ("Xvfb", "xdotool", "dbus-daemon", "dbus-send"):
        if shutil.which(tool) is None:
            print(f"a11y: skipped: {tool} is not installed")
            return SKIP
    for signum in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(signum, e2e.interrupt)
    run = Run(argv[1])
    started = time.monotonic()
    try:
        run.run()
    except Skipped as reason:
        print(f"a11y: skipped: {reason}")
        return SKIP
    except Exception as error:
        if not isinstance(error, (e2e.Failure, e2e.Interrupted)):
            traceback.print_exc(file=sys.stdout)
        print(f"a11y: FAILED: {error}")
        run.report_logs()
        print("a11y: 0 passed, 1 failed")
        return 1
    finally:
        run.cleanup()
    print(f"a11y: done in {time.monotonic() - started:.1f} s")
    print("a11y: 1 passed, 0 failed")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
