"""What the tests that start kalvoro-headless as a process share."""

import os


def environment(home):
    """The test's environment for a runner: no display, Qt's offscreen platform, `home` as
    HOME and the configuration folder inside it."""
    env = {key: value for key, value in os.environ.items()
           if key not in ("DISPLAY", "WAYLAND_DISPLAY")}
    env.update({"HOME": home, "XDG_CONFIG_HOME": os.path.join(home, ".config"),
                "QT_QPA_PLATFORM": "offscreen"})
    return env


def report(faults):
    """Prints the faults and a summary: the exit status."""
    for fault in faults:
        print(f"FAIL {fault}")
    print(f"{len(faults)} failed" if faults else "all passed")
    return 1 if faults else 0
