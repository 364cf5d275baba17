"""A lesson page's sentences as a pupil hears them in the real program, for
the e2e scripts that make a page and then listen to it: the program started in
a textbook folder on the lesson screen's entry 4 (3B第二单元第1页), a hotspot
clicked, and the sound at the sink told apart from every other clip of the
page by its loudness over time."""
import math
import os
import struct
import subprocess
import time

from harness import RATE, WINDOW, check, wait_for

LESSONS = "课文点读"
PAGE = (16, 24)          # where the page area starts in the screen's client area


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


def clip_envelopes(folder, clips, workdir):
    """Each clip's envelope, by name."""
    return {clip: envelope(pcm(os.path.join(folder, clip), workdir)) for clip in clips}


def open_entry_4(desktop, pupil, program, folder):
    """Starts the program in the folder and shows 3B第二单元第1页; returns the program's process."""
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
    return app


def check_heard(desktop, pupil, box, clip, clips, what):
    """Clicks the middle of box (left, top, width, height, in the page's pixels) and checks
    that what sounds is the clip, far more like it than like any other of clips (envelopes)."""
    rec = desktop.recorder
    left, top, width, height = box
    at = pupil.click(LESSONS, PAGE[0] + left + width // 2, PAGE[1] + top + height // 2)
    start = rec.sample_at(at)
    length = (len(clips[clip]) + 50) * WINDOW
    wait_for(lambda: len(rec.samples) // 2 > start + length, 20, "the recording to catch up")
    heard = envelope(struct.unpack_from("<%dh" % length, rec.samples, start * 2))
    scores = {name: likeness(heard, env) for name, env in clips.items()}
    best, runner_up = sorted(scores, key=scores.get, reverse=True)[:2]
    check(best == clip and scores[clip] > 0.6 and scores[runner_up] < scores[clip] - 0.2,
          "clicking %s plays its own sentence, %s (likeness %.2f; the next most like it %s, %.2f)"
          % (what, clip, scores[clip], runner_up, scores[runner_up]))


def quit_program(pupil, app):
    """Back to the menu, and 退出程序."""
    pupil.click(LESSONS, 824 + 60, 512 + 28)  # 返回
    wait_for(lambda: not pupil.windows(LESSONS), 10, "the text screen to hide")
    pupil.click("Pelomi", 808 + 80, 536 + 36)  # 退出程序
    app.wait(10)
