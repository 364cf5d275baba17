"""A divider's drop in the editor's recording strip, to the first sound of the
clip after it, heard at a PulseAudio null sink: editor_session
(tests/e2e/editor_session.cpp) imports the test book's ten-sentence page with
its recording in the editor's window on a virtual display, fixes one divider
and saves, then drags that divider N more times between two places in its
pause. For each drop it prints the wall time of the mouse release; the
latency is from there to the first 20 ms of the recording that are not
digital silence. The null sink gives exact zeros while nothing plays, and
every clip starts in a pause that holds the track's room noise (about
-50 dB), so the clip's very first sample is heard. Uses the end-to-end tests'
harness (tests/e2e/harness.py): its desktop, recorder and editor_session.

Run from the source root, where Python finds the harness as tests.e2e.harness:

    python3 -m bench.divider_latency --session build/tests/editor_session \\
        --book build/tests/fixtures/import --content build/content [--drags 20]
"""
import argparse
import os
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import time

from tests.e2e.harness import RATE, WINDOW, Desktop, Failure, editor_session, wait_for

GOAL_MS = 50
SILENCE = 2      # a window's RMS, in sample steps, at or under which it is digital silence
LISTEN = 1.5     # seconds after a drop in which its sound must start


def window(recorder, at):
    return struct.unpack_from("<%dh" % WINDOW, recorder.samples, at * 2)


def silent(samples):
    return sum(x * x for x in samples) / len(samples) <= SILENCE * SILENCE


def onset(recorder, after):
    """The monotonic time of the first sample that sounds in the first 20 ms window after
    `after` that is not digital silence, or None if none comes within LISTEN seconds."""
    start = recorder.sample_at(after)
    end = start + int(LISTEN * RATE)
    wait_for(lambda: len(recorder.samples) // 2 > end + WINDOW, LISTEN + 10, "the recording to catch up")
    for at in range(start, end, WINDOW):
        samples = window(recorder, at)
        if not silent(samples):
            first = next(k for k, x in enumerate(samples) if abs(x) > SILENCE)
            return recorder.time_of(at + first)
    return None


def latency(recorder, dropped):
    """From a drop (monotonic time) to its sound, in ms."""
    if not silent(window(recorder, recorder.sample_at(dropped) - WINDOW)):
        raise Failure("the sound before it still played, so its own start cannot be told")
    heard = onset(recorder, dropped)
    if heard is None:
        raise Failure("no sound within %.1f s" % LISTEN)
    return 1000 * (heard - dropped)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--session", required=True, help="editor_session, built with the tests")
    parser.add_argument("--book", required=True, help="folder of the test book and its tracks")
    parser.add_argument("--content", required=True, help="folder of the demo content")
    parser.add_argument("--drags", type=int, default=20)
    args = parser.parse_args()
    workdir = tempfile.mkdtemp(prefix="pelomi-dividers-")
    desktop = Desktop(workdir)
    try:
        folder = os.path.join(workdir, "textbook")
        shutil.copytree(os.path.abspath(args.content), folder)
        try:
            done = editor_session(desktop, os.path.abspath(args.session), os.path.abspath(args.book), folder,
                                  drags=args.drags)
            # The session tells wall-clock times; the recorder keeps monotonic ones.
            monotonic_behind = time.time() - time.monotonic()
            latencies = []
            for k, release in enumerate(done.releases, 1):
                try:
                    latencies.append(latency(desktop.recorder, release - monotonic_behind))
                except Failure as failure:
                    raise Failure("drop %d: %s" % (k, failure)) from None
        except (Failure, subprocess.TimeoutExpired) as failure:
            print("FAILED:", failure)
            return 1
        ordered = sorted(latencies)
        median = statistics.median(ordered)
        print("drop to sound: median %.0f ms, p90 %.0f ms, max %.0f ms over %d drops (goal: %d ms or less)"
              % (median, ordered[int(0.9 * len(ordered))], ordered[-1], len(ordered), GOAL_MS))
        print("each drop, ms:", " ".join("%.0f" % v for v in latencies))
        return 0
    finally:
        desktop.close()
        shutil.rmtree(workdir, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
