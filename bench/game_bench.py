#!/usr/bin/env python3
"""The game screen in the real program, on a virtual display with its own
sound server: 游戏一 to the game's first frame on screen, once the screen has
been open 4 s ("warm") or at once ("cold"), and the resident memory of the
whole process tree while the game plays. Uses the end-to-end session's desktop
and pupil; screenshots take about 0.1 s each, which the times include.

    bench/game_bench.py --program build/pelomi --content build/content [--runs 3]
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from pupil import SKY, Desktop, Pupil, near, process_tree, wait_for  # noqa: E402

TITLE = "边学边玩"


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


def session(program, folder, desktop, pupil, wait):
    """Seconds from 游戏一 to the first frame, and MiB (RSS, then PSS, which counts
    pages the processes share once) while the game plays."""
    app = subprocess.Popen([program], cwd=folder, env=dict(desktop.env, LANG="C.UTF-8"))
    try:
        pupil.window("Pelomi", 20)
        pupil.click("Pelomi", 808 + 80, 408 + 36)
        pupil.window(TITLE)
        time.sleep(wait)
        ox, oy = pupil.client_origin(pupil.window(TITLE))
        started = pupil.click(TITLE, 864 + 60, 72 + 24)
        wait_for(lambda: near(pupil.pixel(pupil.screenshot(), ox + 45, oy + 21), SKY), 60, "the game's first frame")
        first_frame = time.monotonic() - started
        time.sleep(5)
        tree = process_tree(app.pid)
        return first_frame, memory_mib(tree, "Rss:"), memory_mib(tree, "Pss:")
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
    try:
        pupil = Pupil(desktop)
        program = os.path.abspath(args.program)
        results = {"warm": [], "cold": []}
        for _ in range(args.runs):
            for mode, wait in (("warm", 4), ("cold", 0)):
                results[mode].append(session(program, os.path.abspath(args.content), desktop, pupil, wait))
                print("%s: first frame after %.2f s; process tree while playing: RSS %.0f MB, PSS %.0f MB"
                      % ((mode,) + results[mode][-1]), flush=True)
        for mode, runs in results.items():
            print("%s median: first frame %.2f s, RSS %.0f MB, PSS %.0f MB" % (
                mode, *(statistics.median(r[i] for r in runs) for i in range(3))))
        return 0
    finally:
        desktop.close()
        shutil.rmtree(workdir, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
