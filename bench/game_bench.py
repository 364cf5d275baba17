"""The game screen in the real program, on a virtual display with its own
sound server: 游戏一 to the game's first frame on screen, once the screen has
been open 4 s ("warm") or at once ("cold"), and the resident memory of the
whole process tree while the game plays. Uses the end-to-end tests' harness
(tests/e2e/harness.py): its desktop and pupil. The first frame is watched
through one pixel read straight from the X server every millisecond or so: a
whole screenshot would take 0.1 s of a core that the player needs.

Run from the source root, where Python finds the harness as tests.e2e.harness:

    python3 -m bench.game_bench --program build/pelomi --content build/content [--runs 3]
"""
import argparse
import ctypes
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

from tests.e2e.harness import SKY, Desktop, Pupil, near, process_tree, wait_for

TITLE = "边学边玩"


class ScreenPixel:
    """Reads single pixels of the root window over one XCB connection."""

    class _Screens(ctypes.Structure):
        _fields_ = [("data", ctypes.POINTER(ctypes.c_uint32)), ("rem", ctypes.c_int), ("index", ctypes.c_int)]

    def __init__(self, display):
        self._xcb = xcb = ctypes.CDLL("libxcb.so.1")
        self._free = ctypes.CDLL(None).free
        xcb.xcb_connect.restype = ctypes.c_void_p
        xcb.xcb_connect.argtypes = [ctypes.c_char_p, ctypes.c_void_p]
        xcb.xcb_connection_has_error.argtypes = [ctypes.c_void_p]
        xcb.xcb_get_setup.restype = ctypes.c_void_p
        xcb.xcb_get_setup.argtypes = [ctypes.c_void_p]
        xcb.xcb_setup_roots_iterator.restype = self._Screens
        xcb.xcb_setup_roots_iterator.argtypes = [ctypes.c_void_p]
        xcb.xcb_get_image.restype = ctypes.c_uint
        xcb.xcb_get_image.argtypes = [ctypes.c_void_p, ctypes.c_uint8, ctypes.c_uint32, ctypes.c_int16,
                                      ctypes.c_int16, ctypes.c_uint16, ctypes.c_uint16, ctypes.c_uint32]
        xcb.xcb_get_image_reply.restype = ctypes.c_void_p
        xcb.xcb_get_image_reply.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_void_p]
        xcb.xcb_get_image_data.restype = ctypes.POINTER(ctypes.c_uint8)
        xcb.xcb_get_image_data.argtypes = [ctypes.c_void_p]
        xcb.xcb_disconnect.argtypes = [ctypes.c_void_p]
        self._free.argtypes = [ctypes.c_void_p]
        self._connection = xcb.xcb_connect(display.encode(), None)
        if xcb.xcb_connection_has_error(self._connection):
            raise RuntimeError("cannot reach X display " + display)
        self._root = xcb.xcb_setup_roots_iterator(xcb.xcb_get_setup(self._connection)).data[0]

    def __call__(self, x, y):
        """The (red, green, blue) of the screen at (x, y)."""
        xcb = self._xcb
        cookie = xcb.xcb_get_image(self._connection, 2, self._root, x, y, 1, 1, 0xFFFFFFFF)  # Z pixmap
        reply = xcb.xcb_get_image_reply(self._connection, cookie, None)
        if not reply:
            raise RuntimeError("the X server gave no image")
        blue, green, red = xcb.xcb_get_image_data(reply)[0:3]
        self._free(reply)
        return red, green, blue

    def close(self):
        self._xcb.xcb_disconnect(self._connection)


def memory_mib(pids, field):
    """The sum of a /proc/PID/smaps_rollup field (Rss:, Pss:) over the processes, in MiB."""
    total = 0
    for pid in pids:
        try:
            with open("/proc/%d/smaps_rollup" % pid) as f:
                total += next(int(line.split()[1]) for line in f if line.startswith(field))
        except (OSError, StopIteration):
            pass
    return total / 1024


def cpu_seconds(pids):
    """User and system time used so far by the processes."""
    total = 0
    for pid in pids:
        try:
            with open("/proc/%d/stat" % pid) as f:
                fields = f.read().rsplit(")", 1)[1].split()
            total += int(fields[11]) + int(fields[12])  # utime, stime
        except (OSError, IndexError):
            pass
    return total / os.sysconf("SC_CLK_TCK")


def session(program, folder, desktop, pupil, pixel, wait):
    """Seconds from 游戏一 to the first frame, MiB (RSS, then PSS, which counts
    pages the processes share once) while the game plays, and the share of one
    core the process tree uses then."""
    app = subprocess.Popen([program], cwd=folder, env=dict(desktop.env, LANG="C.UTF-8"))
    try:
        pupil.window("Pelomi", 20)
        pupil.click("Pelomi", 808 + 80, 408 + 36)
        pupil.window(TITLE)
        time.sleep(wait)
        ox, oy = pupil.client_origin(pupil.window(TITLE))
        started = pupil.click(TITLE, 864 + 60, 72 + 24)
        wait_for(lambda: near(pixel(ox + 45, oy + 21), SKY), 60, "the game's first frame", 0.01)
        first_frame = time.monotonic() - started
        time.sleep(3)
        tree = process_tree(app.pid)
        used, since = cpu_seconds(tree), time.monotonic()
        time.sleep(2)
        core = (cpu_seconds(tree) - used) / (time.monotonic() - since)
        return first_frame, memory_mib(tree, "Rss:"), memory_mib(tree, "Pss:"), 100 * core
    finally:
        app.terminate()
        app.wait(10)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--content", required=True)
    parser.add_argument("--runs", type=int, default=3)
    args = parser.parse_args()
    workdir = tempfile.mkdtemp(prefix="pelomi-game-")
    desktop = Desktop(workdir)
    pixel = ScreenPixel(desktop.env["DISPLAY"])
    try:
        pupil = Pupil(desktop)
        program = os.path.abspath(args.program)
        results = {"warm": [], "cold": []}
        for _ in range(args.runs):
            for mode, wait in (("warm", 4), ("cold", 0)):
                results[mode].append(session(program, os.path.abspath(args.content), desktop, pupil, pixel, wait))
                print("%s: first frame after %.2f s; process tree while playing: RSS %.0f MB, PSS %.0f MB, "
                      "CPU %.0f %% of a core"
                      % ((mode,) + results[mode][-1]), flush=True)
        for mode, runs in results.items():
            print("%s median: first frame %.2f s, RSS %.0f MB, PSS %.0f MB, CPU %.0f %%" % (
                mode, *(statistics.median(r[i] for r in runs) for i in range(4))))
        return 0
    finally:
        pixel.close()
        desktop.close()
        shutil.rmtree(workdir, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
