#!/usr/bin/env python3
"""Selecting, copying and pasting in the real kalvoro window, with the mouse and real clients.

usage: clipboard_test.py KALVORO KALVORO_HEADLESS GRAB_WINDOW

Runs the window as real_window_test.py does, selects a result with xdotool's mouse (a drag and a
triple click), reads the primary selection and the clipboard with xclip, copies with Ctrl+C and
the context menu, pastes two lines by a middle click and through the menu, and at each checkpoint
compares the window's pixels with what KALVORO_HEADLESS draws for the same selection and the same
keys typed.

Exit status: 0 passed, 1 failed, 77 skipped (Xvfb, xdotool or xclip missing).
"""

import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import real_window_test as rw  # noqa: E402  (the harness: X server, grabs, pictures)

CELL_WIDTH, CELL_HEIGHT = rw.CELL_WIDTH, rw.CELL_HEIGHT
RUN_SECONDS = 75


def check(label):
    return ("check", label)


# What is done. Mouse and clipboard steps carry what they must leave behind; at each check the
# headless runner is given the selection and the typed keys of every step before it.
STEPS = [
    check("first screen"),
    rw.typed("1234*5"), rw.key("Return"), check("a result to select"),
    ("drag", 1, 1, 4), ("primary", "6170"), check("the result's digits selected by a drag"),
    ("triple", 1), ("primary", " 6170"), check("the result's row selected by a triple click"),
    ("copykey",), ("clipboard", " 6170"),
    ("menu", "r"), ("clipboard", "6170"), check("the selection kept while copying"),
    ("middle", "2*3\n4+5\n"), check("two lines pasted by a middle click"),
    ("menupaste", "7-1\r\n8/2"), check("two lines pasted through the menu"),
    # A paste's slice scrolls many times in one event: the moves are one move of the pixels,
    # which the rows drawn between them move with. Three statements move fewer rows than the
    # grid has, so the pixels do move.
    ("triple", 1), check("a row selected before a paste that scrolls"),
    ("middle", "1*1\n2*2\n3*3\n"), check("three pasted statements scrolled in one move"),
    ("middle", "".join(f"{n}*{n}\n" for n in range(4, 14))),
    check("ten pasted statements, more rows than the grid"),
    rw.key("Return"), rw.typed("exit"), rw.key("Return"),
]


def pasted_lines(text):
    """The runner's lines for a text typed key by key, each line end an Enter."""
    lines = []
    for line in text.replace("\r\n", "\n").replace("\r", "\n").split("\n"):
        if line:
            lines.append("type " + line)
        lines.append("enter")
    return lines[:-1]  # the last piece ends no line


Harness = rw.Run


class ClipboardRun(Harness):
    def __init__(self, *args, **options):
        super().__init__(*args, **options)
        self.menus = set()  # the context menus' windows, which may be mapped

    # --- X side ---

    def xclip_out(self, selection):
        result = subprocess.run(["xclip", "-o", "-selection", selection], env=self.x_env(),
                                stdin=subprocess.DEVNULL, capture_output=True,
                                timeout=rw.time_left())
        return result.stdout.decode("utf-8", "replace") if result.returncode == 0 else None

    def wait_for_text(self, selection, text):
        last = [None]

        def probe():
            self.still_running()
            last[0] = self.xclip_out(selection)
            return last[0] == text
        try:
            rw.poll(f"{text!r} in the {selection} selection", probe)
        except rw.TimedOut:
            raise rw.Failure(f"the {selection} selection holds {last[0]!r}, not {text!r}") \
                from None

    def offer(self, selection, text):
        """xclip owns `selection` with `text` until another client takes it."""
        process = self.children.start(["xclip", "-i", "-selection", selection, "-quiet"],
                                      env=self.x_env(), stdin=subprocess.PIPE,
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        process.stdin.write(text.encode())
        process.stdin.close()
        self.wait_for_text(selection, text)

    def point(self, row, column, x_in_cell):
        # The pointer moves over the X window's device pixels.
        return (self.device(column * CELL_WIDTH + x_in_cell),
                self.device(row * CELL_HEIGHT + CELL_HEIGHT // 2))

    def move(self, x, y):
        self.xdotool("mousemove", "--window", self.window, x, y)

    def open_menu(self):
        # A blank cell far from the text; the menu opens at the pointer.
        self.move(*self.point(9, 10, 4))
        self.xdotool("click", 3)

        def probe():
            self.still_running()
            for event in self.grabber.events():
                kind, _, rest = event.partition(" ")
                window = rest.partition(" ")[0]
                if kind == "map" and window != self.window:
                    self.menus.add(window)
                    return True
            return False
        rw.poll("the context menu to be shown", probe)

    def send(self, step):
        kind = step[0]
        if kind == "drag":
            _, row, first, last = step
            # From near the left edge of the first cell to near the right edge of the last.
            self.move(*self.point(row, first, 1))
            self.xdotool("mousedown", 1)
            self.move(*self.point(row, (first + last) // 2, 4))
            self.move(*self.point(row, last, CELL_WIDTH - 2))
            self.xdotool("mouseup", 1)
        elif kind == "triple":
            self.move(*self.point(step[1], 3, 4))
            self.xdotool("click", "--repeat", 3, "--delay", 60, 1)
        elif kind in ("primary", "clipboard"):
            self.wait_for_text(kind, step[1])
        elif kind == "copykey":
            self.xdotool("key", "ctrl+c")
        elif kind == "menu":
            self.open_menu()
            self.xdotool("key", step[1])
        elif kind == "middle":
            self.offer("primary", step[1])
            self.move(*self.point(9, 10, 4))
            self.xdotool("click", 2)
        elif kind == "menupaste":
            self.offer("clipboard", step[1])
            self.open_menu()
            self.xdotool("key", "p")  # the item's mnemonic
        else:
            super().send(step)

    # --- headless side ---

    @staticmethod
    def headless_lines(steps):
        lines = []
        for step in steps:
            kind = step[0]
            # The runner's mouse goes through the window's own rules for clicks and drags.
            if kind == "drag":
                lines.append(f"drag {step[1]} {step[2]} {step[1]} {step[3]}")
            elif kind == "triple":
                lines.append(f"click {step[1]} 3 3")
            elif kind in ("middle", "menupaste"):
                lines.extend(pasted_lines(step[1]))
            elif kind in ("type", "key", "resize"):
                lines.extend(Harness.headless_lines([step]))
        return lines

    # --- checks ---

    def check_display_events(self, label):
        # The context menus are the only other windows that may be mapped.
        events = self.grabber.events()
        kept = [e for e in events if e.split(" ")[1:2] and e.split(" ")[1] not in self.menus]
        self.grabber.events = lambda: kept
        try:
            super().check_display_events(label)
        finally:
            del self.grabber.events

    def check_settings(self, steps):
        # The pasted statements reach set.ini as typed ones do.
        written = os.path.join(os.path.dirname(self.program), "set.ini")
        reference = os.path.join(self.work, "headless-set.ini")
        self.headless(self.headless_lines(steps), settings=reference)
        with open(written, "rb") as mine, open(reference, "rb") as theirs:
            if mine.read() != theirs.read():
                raise rw.Failure("set.ini differs from the headless runner's")


def main(argv):
    if shutil.which("xclip") is None:
        print("e2e: skipped: xclip is not installed")
        return rw.SKIP
    # The harness runs these steps with this run's checks.
    rw.DEADLINE = time.monotonic() + RUN_SECONDS
    rw.STEPS = STEPS
    rw.PICTURES_KEPT = "clipboard_test_pictures"
    rw.Run = ClipboardRun
    return rw.main(argv)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
