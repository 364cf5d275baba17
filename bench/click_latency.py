"""The first click on a printed word against the clicks after it, heard at a
PulseAudio null sink: the program started afresh on a virtual display, the
word screen opened and its first unit chosen, then 40 clicks alternating
between two words, 0.6 s apart, the first as soon as the page is shown.
Each click's latency is from the click to its clip's first sound in the
recording. Uses the end-to-end tests' harness (tests/e2e/harness.py): its
desktop, pupil and recorder.

Run from the source root, where Python finds the harness as tests.e2e.harness:

    python3 -m bench.click_latency --program build/pelomi --content build/content
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

from tests.e2e.harness import TONES, Desktop, Pupil, page_difference, picture_pixels, prepare_content, wait_for

CLICKS = 40
WORDS = [((104 + 30, 344 + 12), "word-1-1.mp3"), ((256 + 28, 496 + 16), "word-1-5.mp3")]


def click_latencies(desktop, command, cwd, page, clicks=CLICKS):
    """Starts the command in cwd on the desktop, opens the word screen's first unit, whose page is the
    picture `page`, and returns each click's latency in ms; the program is ended after."""
    pupil = Pupil(desktop)
    env = dict(desktop.env, LANG="C.UTF-8")
    app = subprocess.Popen(command, cwd=cwd, env=env)
    try:
        pupil.window("Pelomi", 20)
        pupil.click("Pelomi", 808 + 80, 128 + 36)
        pupil.window("单词学习")
        shown = picture_pixels(page)
        pupil.click("单词学习", 808 + 40, 40 + 16)
        pupil.key("单词学习", "Down")
        wait_for(lambda: page_difference(pupil, "单词学习", (16, 24), shown) < 6, 10, "the unit page to show")
        latencies = []
        for i in range(clicks):
            (x, y), clip = WORDS[i % 2]
            at = pupil.click("单词学习", x, y)
            onset = desktop.recorder.onset(TONES[clip], at)
            if onset is None:
                raise RuntimeError("click %d: no sound" % (i + 1))
            latencies.append(1000 * (onset - at))
            time.sleep(max(0, at + 0.6 - time.monotonic()))
        return latencies
    finally:
        if app.poll() is None:
            app.terminate()
            app.wait(10)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--content", required=True, help="folder of the demo content (pages)")
    args = parser.parse_args()
    workdir = tempfile.mkdtemp(prefix="pelomi-clicks-")
    desktop = Desktop(workdir)
    try:
        folder = prepare_content(os.path.abspath(args.content), workdir)
        latencies = click_latencies(desktop, [os.path.abspath(args.program)], folder,
                                    os.path.join(folder, "word-1.JPG"))
        first, rest = latencies[0], latencies[1:]
        median = statistics.median(latencies)
        print("first click %.0f ms; median %.0f ms, p90 %.0f ms, slowest %.0f ms over %d clicks; first/median %.2fx"
              % (first, median, sorted(latencies)[int(0.9 * len(latencies))], max(latencies), len(latencies),
                 first / median))
        print("after the first: median %.0f ms, slowest %.0f ms" % (statistics.median(rest), max(rest)))
        return 0
    finally:
        desktop.close()
        shutil.rmtree(workdir, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
