#!/usr/bin/env python3
"""Practice on the lesson screen, through real right clicks, menu keys and
left clicks, heard at the sound server's output: reading the whole page on
(each clip in order, 0.5 s apart, the hotspot being read framed on screen),
a left click that stops it and plays its own clip, repeating, playing slowly
with the pitch kept, saying it after the clip into the default microphone,
and the screen at rest unchanged after each practice.

The clips are tones at distinct pitches, so the recording shows which clip
sounds when. The pupil's voice is a tone of its own, said into the test
desktop's microphone over its room's noise; the recording does not hear it.
"""
import os
import shutil
import struct
import subprocess
import tempfile
import time

from harness import (RATE, WINDOW, Desktop, Pupil, check, make_tone, make_wave, near, page_difference, picture_pixels,
                     run_test, wait_for)

TITLE = "课文点读"
PAGE = (16, 24)
# Page 1-3's hotspots as the screen shows them (client pixels), with their
# clips: a tone each, of a length of its own.
SPOTS = [((176, 136, 489, 41), "1-3-1.mp3", 700, 1.2),
         ((480, 336, 137, 41), "1-3-2.mp3", 1300, 2.5),
         ((336, 424, 137, 41), "1-3-3.mp3", 1600, 0.6)]
OUTSIDE = (60, 600)      # on the page, on no hotspot
PARKED = (900, 690)      # where the pointer rests for a screenshot
FRAME = (0xFF, 0x45, 0x00)
READ_ON_GAP, REPEAT_GAP, SLOW = 0.5, 0.8, 0.7
VOICE = (1000, 0.8)      # the pupil's voice: its pitch and length
ANSWER = 1.5             # the pupil is heard for the clip's length and this long more
STEP = WINDOW // 4       # 5 ms


def stretches(rec, freq, since, until, threshold=0.05):
    """(start, end) wall times of each stretch in which freq sounds, between two wall times."""
    first, last = rec.sample_at(since), rec.sample_at(until)
    wait_for(lambda: len(rec.samples) // 2 > last + WINDOW, 15, "the recording to catch up")
    found, start, previous = [], None, None
    for at in range(first, last, STEP):
        loud = rec.level(freq, at) > threshold
        if loud and start is None:
            start = at
        if not loud and start is not None:
            found.append((rec.time_of(start + WINDOW // 2), rec.time_of(previous + WINDOW // 2)))
            start = None
        if loud:
            previous = at
    if start is not None:
        found.append((rec.time_of(start + WINDOW // 2), rec.time_of(previous + WINDOW // 2)))
    return found


def onset(rec, freq, after, limit, threshold=0.05):
    """The first time after `after` at which freq sounds, as soon as it is heard."""
    at, end = rec.sample_at(after), rec.sample_at(after) + int(limit * RATE)
    while at < end:
        wait_for(lambda: len(rec.samples) // 2 > at + WINDOW, limit + 5, "the recording to catch up", every=0.01)
        if rec.level(freq, at) > threshold:
            return rec.time_of(at)
        at += STEP
    return None


def pitch(rec, begin, end):
    """The frequency of the recording between two wall times, from its zero crossings."""
    first, last = rec.sample_at(begin), rec.sample_at(end)
    data = struct.unpack_from("<%dh" % (last - first), rec.samples, first * 2)
    crossings = [i + a / (a - b) for i, (a, b) in enumerate(zip(data, data[1:])) if a < 0 <= b]
    return (len(crossings) - 1) / ((crossings[-1] - crossings[0]) / RATE)


class Lesson:
    """The lesson screen on page 1-3, and the pupil's right clicks on it."""

    def __init__(self, pupil):
        self.pupil = pupil

    def client(self):
        x, y, w, h = self.pupil.client_geometry(self.pupil.window(TITLE))
        shot = self.pupil.screenshot()
        rows = [shot[((y + row) * 1280 + x) * 3:((y + row) * 1280 + x + w) * 3] for row in range(h)]
        return b"".join(rows), (x, y)

    def at_rest(self):
        self.pupil.x("xdotool", "mousemove", "--window", self.pupil.window(TITLE), *map(str, PARKED))
        time.sleep(0.3)
        return self.client()[0]

    def choose(self, at, entry):
        """A right click at `at`, then the menu's entry by the arrow keys and Return; returns when."""
        wid = self.pupil.window(TITLE)
        self.pupil.x("xdotool", "mousemove", "--window", wid, *map(str, at))
        time.sleep(0.1)
        self.pupil.x("xdotool", "click", "--delay", "0", "3")
        time.sleep(0.4)
        self.pupil.x("xdotool", "key", "--delay", "40", *(["Down"] * (entry + 1)), "Return")
        return time.monotonic()

    def framed(self):
        """Which hotspots have the frame around them now."""
        shot, (ox, oy) = self.client()
        width = self.pupil.client_geometry(self.pupil.window(TITLE))[2]
        framed = []
        for k, ((x, y, w, h), _, _, _) in enumerate(SPOTS):
            sides = [(x - 4, y + h // 2), (x + w + 3, y + h // 2), (x + w // 2, y - 4), (x + w // 2, y + h + 3)]
            if all(near(shot[(py * width + px) * 3:(py * width + px) * 3 + 3], FRAME, 40) for px, py in sides):
                framed.append(k)
        return framed


def center(k):
    x, y, w, h = SPOTS[k][0]
    return x + w // 2, y + h // 2


def read_the_whole_page(lesson, rec, rest):
    started = lesson.choose(OUTSIDE, 0)
    for k, (_, clip, freq, _) in enumerate(SPOTS):
        on = onset(rec, freq, started, 6)
        check(on is not None, "全页连读 plays %s" % clip)
        time.sleep(max(0.0, on + 0.25 - time.monotonic()))
        seen = lesson.framed()
        check(seen == [k], "while %s sounds, the frame is around its hotspot alone (framed: %s)" % (clip, seen))
    time.sleep(1.5)
    heard = {freq: stretches(rec, freq, started, time.monotonic()) for _, _, freq, _ in SPOTS}
    check(all(len(s) == 1 for s in heard.values()),
          "each clip plays once (%s)" % {f: len(s) for f, s in heard.items()})
    order = [heard[freq][0] for _, _, freq, _ in SPOTS]
    check(all(a[0] < b[0] for a, b in zip(order, order[1:])), "in the page's order")
    gaps = [b[0] - a[1] for a, b in zip(order, order[1:])]
    check(all(abs(gap - READ_ON_GAP) <= 0.05 for gap in gaps),
          "with 0.5 s ± 50 ms between them (%s)" % ", ".join("%.3f" % g for g in gaps))
    check(lesson.at_rest() == rest, "once read, the screen is as it was before, to the pixel")
    return {freq: stretch for (_, _, freq, _), stretch in zip(SPOTS, order)}


def a_left_click_stops_it(lesson, pupil, rec, rest):
    started = lesson.choose(OUTSIDE, 0)
    on = onset(rec, SPOTS[1][2], started, 6)
    check(on is not None, "全页连读 again reaches the second clip")
    time.sleep(max(0.0, on + 0.3 - time.monotonic()))
    clicked = pupil.click(TITLE, *center(2))
    time.sleep(0.15)
    check(lesson.framed() == [], "a left click takes the frame away")
    third = onset(rec, SPOTS[2][2], clicked - 0.05, 1)
    check(third is not None and third - clicked < 0.3, "the click plays its own hotspot's clip at once")
    check(not rec.sounding(SPOTS[1][2], clicked + 0.15), "and cuts the second clip off")
    time.sleep(2.5)
    after = {freq: stretches(rec, freq, clicked + 0.15, time.monotonic()) for _, _, freq, _ in SPOTS}
    check(len(after[SPOTS[2][2]]) == 1 and not after[SPOTS[0][2]] and not after[SPOTS[1][2]],
          "and nothing of the reading on follows (%s)" % {f: len(s) for f, s in after.items()})
    check(lesson.at_rest() == rest, "the screen is then as it was before, to the pixel")


def repeat_three_times(lesson, rec, rest):
    started = lesson.choose(center(0), 1)
    time.sleep(SPOTS[0][3] * 3 + REPEAT_GAP * 2 + 1.5)
    heard = stretches(rec, SPOTS[0][2], started, time.monotonic())
    check(len(heard) == 3, "复读三遍 plays the clip three times (%d)" % len(heard))
    gaps = [b[0] - a[1] for a, b in zip(heard, heard[1:])]
    check(all(abs(gap - REPEAT_GAP) <= 0.05 for gap in gaps),
          "0.8 s apart (%s)" % ", ".join("%.3f" % g for g in gaps))
    check(lesson.at_rest() == rest, "then the screen is as it was before, to the pixel")


def slowly(lesson, rec, rest, normal):
    freq = SPOTS[1][2]
    started = lesson.choose(center(1), 2)
    time.sleep(SPOTS[1][3] / SLOW + 1.5)
    heard = stretches(rec, freq, started, time.monotonic())
    check(len(heard) == 1, "慢速播放 plays the clip once")
    length, usual = heard[0][1] - heard[0][0], normal[freq][1] - normal[freq][0]
    check(abs(length / (usual / SLOW) - 1) <= 0.05,
          "lasting 1/0.7 of its length ± 5 %% (%.3f s against %.3f s)" % (length, usual))
    slow_pitch = pitch(rec, heard[0][0] + 0.1, heard[0][1] - 0.1)
    usual_pitch = pitch(rec, normal[freq][0] + 0.1, normal[freq][1] - 0.1)
    check(abs(slow_pitch / usual_pitch - 1) <= 0.03,
          "with its pitch kept ± 3 %% (%.1f Hz against %.1f Hz)" % (slow_pitch, usual_pitch))
    check(lesson.at_rest() == rest, "then the screen is as it was before, to the pixel")


def listening(desktop):
    """Whether something records from the microphone, its stream started (not corked)."""
    def pactl(*args):
        return subprocess.run(["pactl"] + list(args), env=desktop.env, capture_output=True, text=True).stdout
    microphone = [line.split("\t")[0] for line in pactl("list", "short", "sources").splitlines()
                  if line.split("\t")[1] == "microphone"]
    for output in pactl("list", "source-outputs").split("Source Output #")[1:]:
        fields = dict(line.strip().split(": ", 1) for line in output.splitlines() if ": " in line)
        if fields.get("Source") in microphone and fields.get("Corked") == "no":
            return True
    return False


def say_it_after_me(lesson, desktop, rec, rest, voice):
    _, clip, freq, seconds = SPOTS[2]
    started = lesson.choose(center(2), 3)
    on = onset(rec, freq, started, 3)
    check(on is not None, "跟我读 plays %s first" % clip)
    # The pupil answers once the program listens, after the clip.
    wait_for(lambda: listening(desktop), seconds + 5, "the program to listen")
    time.sleep(0.3)
    desktop.say(voice)
    time.sleep(seconds + ANSWER + VOICE[1] + seconds + 1.5)
    until = time.monotonic()
    clips, takes = stretches(rec, freq, started, until), stretches(rec, VOICE[0], started, until)
    check(len(clips) == 2 and len(takes) == 1,
          "the clip twice and the pupil's take once (%d clips, %d takes)" % (len(clips), len(takes)))
    check(clips[0][1] < takes[0][0] < takes[0][1] < clips[1][0], "the clip, the take, then the clip again")
    check(abs((takes[0][1] - takes[0][0]) - VOICE[1]) <= 0.15,
          "the take is what was said (%.3f s against %.3f s)" % (takes[0][1] - takes[0][0], VOICE[1]))
    check(lesson.at_rest() == rest, "then the screen is as it was before, to the pixel")


def run(program, content):
    workdir = tempfile.mkdtemp(prefix="pelomi-practice-")
    desktop = Desktop(workdir, microphone=True)
    try:
        folder = os.path.join(workdir, "content")
        os.makedirs(folder)
        # The pages the selector passes on its way to 1-3, as well.
        for name in ("1-1.JPG", "1-2.JPG", "1-3.JPG"):
            shutil.copy(os.path.join(content, name), folder)
        for _, clip, freq, seconds in SPOTS:
            make_tone(os.path.join(folder, clip), freq, seconds)
        voice = os.path.join(workdir, "voice.wav")
        make_wave(voice, VOICE[0], VOICE[1])
        pupil = Pupil(desktop)
        rec = desktop.recorder
        app = subprocess.Popen([program], cwd=folder, env=dict(desktop.env, LANG="C.UTF-8"))
        desktop.procs.append(app)
        pupil.window("Pelomi", 20)
        wait_for(lambda: pupil.outer_geometry(pupil.window("Pelomi"))[2:] == (1006, 715), 10, "the menu")
        pupil.click("Pelomi", 808 + 80, 264 + 36)
        pupil.window(TITLE)
        wait_for(lambda: pupil.outer_geometry(pupil.window(TITLE))[2:] == (1006, 715), 10, "the lesson screen")
        page = picture_pixels(os.path.join(folder, "1-3.JPG"))
        pupil.click(TITLE, 784 + 40, 48 + 14)
        pupil.key(TITLE, "Down", "Down", "Down")
        wait_for(lambda: page_difference(pupil, TITLE, PAGE, page) < 6, 10, "page 1-3 to show")
        # Out of the selector, whose caret blinks, to the return button.
        pupil.key(TITLE, "shift+Tab")
        lesson = Lesson(pupil)
        rest = lesson.at_rest()

        normal = read_the_whole_page(lesson, rec, rest)
        a_left_click_stops_it(lesson, pupil, rec, rest)
        repeat_three_times(lesson, rec, rest)
        slowly(lesson, rec, rest, normal)
        say_it_after_me(lesson, desktop, rec, rest, voice)
        check(app.poll() is None, "the program is still running")
    finally:
        desktop.close()
        shutil.rmtree(workdir, ignore_errors=True)


if __name__ == "__main__":
    run_test(run, program="the pelomi program", content="the demo content folder (build/content)")
