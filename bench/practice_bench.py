"""Practice on the lesson screen, measured as a pupil meets it, on the
end-to-end tests' desktop (tests/e2e/harness.py, tests/e2e/practice.py):

- the gap between clips when reading the whole page on, heard at the sound
  server's null sink, against the 0.5 s asked (goal: median within 30 ms,
  every gap within 60 ms);
- a right click to the menu's window mapped on the X server (goal: 50 ms),
  the first (which loads the microphone's module) and the others;
- the menu's Return to the clip's first sound (goal: 30 ms);
- the program's memory once started and a clip clicked, beside another
  build of it (--baseline), in alternating runs, and after a first practice
  (goal: at most 2 MB more until practice is used).

Run from the source root:

    python3 -m bench.practice_bench --program build/pelomi --content build/content \\
        [--baseline OTHER/pelomi] [--runs 5]
"""
import argparse
import ctypes
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import practice  # noqa: E402  (the e2e test's lesson screen and its listening)
from harness import Desktop, Pupil, make_tone, page_difference, picture_pixels, wait_for  # noqa: E402

GOALS = {"gap median": 30, "gap max": 60, "menu": 50, "first sound": 30, "memory": 2048}


class MapWatch:
    """Times at which the X server maps a new top-level window (a menu is one)."""

    MAP_NOTIFY = 19
    SUBSTRUCTURE_NOTIFY = 1 << 19

    def __init__(self, display):
        self.x = ctypes.cdll.LoadLibrary("libX11.so.6")
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
        self.x.XPending.argtypes = [ctypes.c_void_p]
        self.x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
        self.display = self.x.XOpenDisplay(display.encode())
        self.x.XSelectInput(self.display, self.x.XDefaultRootWindow(self.display), self.SUBSTRUCTURE_NOTIFY)
        self.maps = []
        threading.Thread(target=self._watch, daemon=True).start()

    def _watch(self):
        event = ctypes.create_string_buffer(192)
        while True:
            while self.x.XPending(self.display):
                self.x.XNextEvent(self.display, event)
                if int.from_bytes(event.raw[:4], "little") == self.MAP_NOTIFY:
                    self.maps.append(time.monotonic())
            time.sleep(0.0005)

    def first_after(self, when, timeout=2):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            later = [t for t in self.maps if t >= when]
            if later:
                return later[0]
            time.sleep(0.002)
        return None


def memory_kb(pid):
    with open("/proc/%d/smaps_rollup" % pid) as f:
        fields = dict(line.split(":", 1) for line in f if ":" in line)
    return int(fields["Rss"].split()[0]), int(fields["Pss"].split()[0])


def open_page(desktop, program, folder):
    """The program on the lesson screen's page 1-3."""
    pupil = Pupil(desktop)
    app = subprocess.Popen([program], cwd=folder, env=dict(desktop.env, LANG="C.UTF-8"))
    desktop.procs.append(app)
    pupil.window("Pelomi", 20)
    wait_for(lambda: pupil.outer_geometry(pupil.window("Pelomi"))[2:] == (1006, 715), 10, "the menu")
    pupil.click("Pelomi", 808 + 80, 264 + 36)
    pupil.window(practice.TITLE)
    wait_for(lambda: pupil.outer_geometry(pupil.window(practice.TITLE))[2:] == (1006, 715), 10, "the screen")
    page = picture_pixels(os.path.join(folder, "1-3.JPG"))
    pupil.click(practice.TITLE, 784 + 40, 48 + 14)
    pupil.key(practice.TITLE, "Down", "Down", "Down")
    wait_for(lambda: page_difference(pupil, practice.TITLE, practice.PAGE, page) < 6, 10, "page 1-3")
    return app, pupil


def idle_memory(desktop, program, folder):
    """Memory once the page is shown and one clip was clicked, and after a first practice."""
    app, pupil = open_page(desktop, program, folder)
    try:
        pupil.click(practice.TITLE, *practice.center(2))
        time.sleep(2)
        idle = memory_kb(app.pid)
        lesson = practice.Lesson(pupil)
        lesson.choose(practice.center(2), 1)
        time.sleep(3.5)
        return idle, memory_kb(app.pid)
    finally:
        app.terminate()
        app.wait(10)


def latencies(desktop, program, folder, runs):
    app, pupil = open_page(desktop, program, folder)
    rec = desktop.recorder
    watch = MapWatch(desktop.env["DISPLAY"])
    lesson = practice.Lesson(pupil)
    menus, sounds, gaps = [], [], []
    try:
        wid = pupil.window(practice.TITLE)
        for i in range(runs * 4):
            k = i % 2
            pupil.x("xdotool", "mousemove", "--window", wid, *map(str, practice.center(k)))
            time.sleep(0.1)
            before = time.monotonic()
            pupil.x("xdotool", "click", "--delay", "0", "3")
            clicked = (before + time.monotonic()) / 2
            mapped = watch.first_after(before)
            menus.append(1000 * (mapped - clicked) if mapped else float("nan"))
            time.sleep(0.3)
            pupil.x("xdotool", "key", "Down")
            time.sleep(0.1)
            before = time.monotonic()
            pupil.x("xdotool", "key", "Return")
            chosen = (before + time.monotonic()) / 2
            on = practice.onset(rec, practice.SPOTS[k][2], chosen - 0.05, 2)
            sounds.append(1000 * (on - chosen) if on else float("nan"))
            time.sleep(0.3)
            pupil.key(practice.TITLE, "Escape")
            time.sleep(0.3)
        for _ in range(runs):
            started = lesson.choose(practice.OUTSIDE, 0)
            time.sleep(sum(s[3] for s in practice.SPOTS) + 2 * practice.READ_ON_GAP + 1.5)
            heard = [practice.stretches(rec, freq, started, time.monotonic())[0] for _, _, freq, _ in practice.SPOTS]
            gaps += [1000 * (b[0] - a[1] - practice.READ_ON_GAP) for a, b in zip(heard, heard[1:])]
        return menus, sounds, gaps
    finally:
        app.terminate()
        app.wait(10)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--content", required=True)
    parser.add_argument("--baseline", help="another build's pelomi, for the memory at rest")
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()
    workdir = tempfile.mkdtemp(prefix="pelomi-practice-bench-")
    desktop = Desktop(workdir)
    try:
        folder = os.path.join(workdir, "content")
        os.makedirs(folder)
        # The pages the selector passes on its way to 1-3, as well.
        for name in ("1-1.JPG", "1-2.JPG", "1-3.JPG"):
            shutil.copy(os.path.join(args.content, name), folder)
        for _, clip, freq, seconds in practice.SPOTS:
            make_tone(os.path.join(folder, clip), freq, seconds)
        program = os.path.abspath(args.program)
        menus, sounds, gaps = latencies(desktop, program, folder, args.runs)
        print("right click to menu mapped: first %.1f ms, median of the others %.1f ms, max %.1f ms (goal %d)"
              % (menus[0], statistics.median(menus[1:]), max(menus[1:]), GOALS["menu"]))
        print("Return to first sound: median %.1f ms, max %.1f ms (goal %d)"
              % (statistics.median(sounds), max(sounds), GOALS["first sound"]))
        print("gap - 0.5 s over %d gaps: median %+.1f ms, largest %+.1f ms (goals %d, %d)"
              % (len(gaps), statistics.median(gaps), max(gaps, key=abs), GOALS["gap median"], GOALS["gap max"]))
        builds = [("this build", program)]
        if args.baseline:
            builds.append(("baseline", os.path.abspath(args.baseline)))
        results = {name: [] for name, _ in builds}
        for _ in range(3):
            for name, path in builds:
                results[name].append(idle_memory(desktop, path, folder))
        for name, runs in results.items():
            idle_rss = statistics.mean(r[0][0] for r in runs)
            idle_pss = statistics.mean(r[0][1] for r in runs)
            used_rss = statistics.mean(r[1][0] for r in runs)
            print("%s: at rest RSS %.0f kB, PSS %.0f kB; after a first practice RSS %.0f kB"
                  % (name, idle_rss, idle_pss, used_rss))
        if args.baseline:
            mean = {name: statistics.mean(r[0][0] for r in runs) for name, runs in results.items()}
            print("at rest, this build - baseline: %+.0f kB RSS (goal +%d)" % (mean["this build"] - mean["baseline"],
                                                                              GOALS["memory"]))
    finally:
        desktop.close()
        shutil.rmtree(workdir, ignore_errors=True)


if __name__ == "__main__":
    main()
