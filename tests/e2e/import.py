#!/usr/bin/env python3
"""A page as a teacher makes it from the publisher's files and a pupil uses it:
`pelomi-editor --import` makes lesson page 3B第二单元第1页 from the test book's
PDF and its recording, in a copy of the demo textbook, over the page the demo
had there; then the real program starts there,
the pupil chooses the page and clicks sentences, and each click is heard as the
sentence printed under it: the sound at the sink follows the loudness of that
sentence's clip, and not of any other."""
import math
import os
import re
import shutil
import struct
import subprocess
import tempfile
import time

from harness import RATE, WINDOW, Desktop, Pupil, check, run_test, wait_for

LESSONS = "课文点读"
PAGE = (16, 24)          # where the page area starts in the screen's client area
SPOT = re.compile(r"^spot (\d+),(\d+),(\d+),(\d+) (\S+) (.+)$")


def pcm(mp3, workdir):
    """The clip's samples, decoded and resampled as the recorder records."""
    wav = os.path.join(workdir, "decoded.wav")
    subprocess.run(["lame", "--quiet", "--decode", mp3, wav], check=True)
    raw = subprocess.run(["sox", wav, "-r", str(RATE), "-c", "1", "-t", "raw", "-e", "signed", "-b", "16", "-"],
                         capture_output=True, check=True).stdout
    return struct.unpack("<%dh" % (len(raw) // 2), raw)


def envelope(samples):
    """Loudness in 20 ms windows, from the first window that sounds."""
    frames = [math.sqrt(sum(x * x for x in samples[i:i + WINDOW]) / WINDOW)
              for i in range(0, len(samples) - WINDOW, WINDOW)]
    loud = max(frames, default=0)
    start = next((i for i, f in enumerate(frames) if f > loud * 0.1), 0)
    return frames[start:]


def likeness(a, b):
    """Correlation of two envelopes over the shorter one's length, best within
    a few windows' shift (the recording's timing is not the clip's)."""
    best = -1.0
    for shift in range(-5, 6):
        pairs = [(a[i], b[i + shift]) for i in range(len(a)) if 0 <= i + shift < len(b)]
        if len(pairs) < 10:
            continue
        xs, ys = zip(*pairs)
        mx, my = sum(xs) / len(xs), sum(ys) / len(ys)
        sxy = sum((x - mx) * (y - my) for x, y in pairs)
        sxx = sum((x - mx) ** 2 for x in xs)
        syy = sum((y - my) ** 2 for y in ys)
        if sxx and syy:
            best = max(best, sxy / math.sqrt(sxx * syy))
    return best


def run(program, editor, book, content):
    workdir = tempfile.mkdtemp(prefix="pelomi-import-")
    desktop = None
    try:
        folder = os.path.join(workdir, "textbook")
        shutil.copytree(content, folder)
        made = subprocess.run([editor, "--import", os.path.join(book, "book.pdf"), "--page", "2",
                               "--screen", "lesson", "--entry", "4",
                               "--track", os.path.join(book, "lesson-track.mp3"), folder],
                              capture_output=True, text=True, timeout=120)
        check(made.returncode == 0, "pelomi-editor --import makes the page")
        spots = [SPOT.match(line).groups() for line in made.stdout.splitlines()]
        check(len(spots) >= 10, "the page has its sentences as hotspots: %d" % len(spots))
        clips = {clip: envelope(pcm(os.path.join(folder, clip), workdir)) for *_, clip, _ in spots}

        desktop = Desktop(workdir)
        pupil = Pupil(desktop)
        env = dict(desktop.env, LANG="C.UTF-8", QT_QPA_PLATFORM="xcb")
        app = subprocess.Popen([program], cwd=folder, env=env)
        desktop.procs.append(app)
        pupil.window("Pelomi", 30)
        wait_for(lambda: pupil.outer_geometry(pupil.window("Pelomi"))[2:] == (1006, 715), 10,
                 "the menu to reach its outer size")
        pupil.click("Pelomi", 808 + 80, 264 + 36)
        pupil.window(LESSONS)
        pupil.click(LESSONS, 784 + 40, 48 + 14)
        pupil.key(LESSONS, *["Down"] * 5)  # 3B第二单元第1页, entry 4
        time.sleep(1)

        rec = desktop.recorder
        for k in (0, len(spots) // 2, len(spots) - 1):
            left, top, width, height, clip, text = spots[k]
            expected = clips[clip]
            at = pupil.click(LESSONS, PAGE[0] + int(left) + int(width) // 2, PAGE[1] + int(top) + int(height) // 2)
            start = rec.sample_at(at)
            length = (len(expected) + 50) * WINDOW
            wait_for(lambda: len(rec.samples) // 2 > start + length, 20, "the recording to catch up")
            heard = envelope(struct.unpack_from("<%dh" % length, rec.samples, start * 2))
            scores = {name: likeness(heard, env_) for name, env_ in clips.items()}
            best, runner_up = sorted(scores, key=scores.get, reverse=True)[:2]
            check(best == clip and scores[clip] > 0.6 and scores[runner_up] < scores[clip] - 0.2,
                  "clicking %r plays its own sentence, %s (likeness %.2f; the next most like it %s, %.2f)"
                  % (text, clip, scores[clip], runner_up, scores[runner_up]))
        pupil.click(LESSONS, 824 + 60, 512 + 28)  # 返回
        wait_for(lambda: not pupil.windows(LESSONS), 10, "the text screen to hide")
        pupil.click("Pelomi", 808 + 80, 536 + 36)  # 退出程序
        app.wait(10)
    finally:
        if desktop:
            desktop.close()
        shutil.rmtree(workdir, ignore_errors=True)


if __name__ == "__main__":
    run_test(run, program=None, editor="the content editor", book="folder of the test book and its track",
             content="folder of the demo content")
