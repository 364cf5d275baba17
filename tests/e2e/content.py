#!/usr/bin/env python3
"""A teacher makes a page with the editor, and a pupil uses it in the program.

On a virtual display with its own sound server (the desktop of harness.py), the
editor opens a folder holding the demo's word pages and two tone clips; with
real keys and mouse drags the teacher picks 第2单元, its picture, draws a
rectangle over a printed word, gives it a clip by typing part of its name and
saves. Then the program starts in that folder: choosing 第2单元 shows the page,
and a click on the word sounds the clip the teacher gave it.
"""
import os
import shutil
import signal
import subprocess
import tempfile
import time

from harness import (EDITOR_TITLE, Desktop, Failure, Pupil, check, ere, make_tone, page_difference,
                     picture_pixels, run_test, wait_for)

PAPER = (0xFF, 0xFD, 0xF5)   # the demo pages' paper
TONES = {"t1.mp3": 600, "t2.mp3": 1200}
WORD = (254, 300, 100, 33)    # "orange" on word-2.JPG, in picture pixels
PAGE_AREA = (16, 24)


def near(pixel, colour, tolerance=4):
    return all(abs(a - b) <= tolerance for a, b in zip(pixel, colour))


def picture_origin(pupil, wid, picture):
    """Where the editor draws the page picture, in client coordinates: near the first run
    of paper pixels, where the screen matches the picture best."""
    shot = pupil.screenshot()
    cx, cy, cw, ch = pupil.client_geometry(wid)
    raw, w, _ = picture
    for y in range(cy, cy + ch - 6):
        for x in range(cx, cx + cw - 6):
            if near(pupil.pixel(shot, x, y), PAPER) and all(
                    near(pupil.pixel(shot, x + d, y), PAPER) and near(pupil.pixel(shot, x, y + d), PAPER)
                    for d in range(1, 6)):
                break
        else:
            continue
        break
    else:
        return None

    def mismatch(ox, oy):
        total = 0
        for py in range(20, 600, 23):
            for px in range(20, 700, 29):
                expected = raw[(py * w + px) * 3:(py * w + px) * 3 + 3]
                total += sum(abs(a - b) for a, b in zip(expected, pupil.pixel(shot, ox + px, oy + py)))
        return total

    best = min(((x + dx, y + dy) for dx in range(-8, 3) for dy in range(-8, 3)), key=lambda o: mismatch(*o))
    return best[0] - cx, best[1] - cy


def make_page(pupil, editor, folder):
    # Its title gains a * while it holds unsaved changes.
    title = ere(EDITOR_TITLE % folder) + "\\*?"
    wid = pupil.window(title, 20)
    page = picture_pixels(os.path.join(folder, "word-2.JPG"))
    pupil.key(title, "Down")                 # the entry list, where the editor starts: 第2单元
    time.sleep(0.3)
    pupil.key(title, "Tab", "Down", "Down")  # the picture: word-2.JPG, after word-1.JPG
    origin = []
    wait_for(lambda: origin.append(picture_origin(pupil, wid, page)) or origin[-1], 10,
             "the page picture in the editor")
    ox, oy = origin[-1]
    check(True, "the editor shows word-2.JPG (at %d,%d of its window)" % (ox, oy))

    left, top, width, height = WORD
    pupil.x("xdotool", "mousemove", "--window", wid, str(ox + left), str(oy + top))
    pupil.x("xdotool", "mousedown", "1")
    pupil.x("xdotool", "mousemove", "--window", wid, str(ox + left + width // 2), str(oy + top + height // 2))
    pupil.x("xdotool", "mousemove", "--window", wid, str(ox + left + width), str(oy + top + height))
    pupil.x("xdotool", "mouseup", "1")
    time.sleep(0.3)
    # The page has the keyboard and the new hotspot is chosen: Return goes to the
    # clip chooser's filter, "t2" leaves t2.mp3, and Return gives it.
    # Each step waits for the window to take the one before it.
    for keys in (["Return"], ["t", "2"], ["Return"]):
        pupil.key(title, *keys)
        time.sleep(0.3)
    pupil.key(title, "ctrl+s")
    path = os.path.join(folder, "pelomi-content.txt")
    wait_for(lambda: os.path.exists(path), 10, "the editor to save")
    with open(path, encoding="utf-8") as f:
        text = f.read()
    lines = [line for line in text.splitlines() if line.startswith(("page", "spot"))]
    check(len(lines) == 2 and lines[0] == "page word 1 word-2.JPG" and lines[1].endswith(" t2.mp3"),
          "the editor saved a page for 第2单元 with one hotspot playing t2.mp3:\n" + text)
    rect = [int(v) for v in lines[1].split()[1].split(",")]
    check(all(abs(a - b) <= 2 for a, b in zip(rect, WORD)), "the rectangle is where it was drawn: %s" % rect)
    pupil.key(title, "ctrl+q")
    editor.wait(10)
    check(editor.returncode == 0, "the editor closes without asking: nothing is left unsaved")
    return rect


def run(program, editor_program, content):
    workdir = tempfile.mkdtemp(prefix="pelomi-content-e2e-")
    desktop = Desktop(workdir)
    procs = []
    try:
        folder = os.path.join(workdir, "book")
        os.makedirs(folder)
        for name in ("word-1.JPG", "word-2.JPG"):  # 第1单元 on the way down the list loads its page
            shutil.copy(os.path.join(content, name), folder)
        for name, freq in TONES.items():
            make_tone(os.path.join(folder, name), freq, 3)
        pupil = Pupil(desktop)
        env = dict(desktop.env, LANG="C.UTF-8", QT_QPA_PLATFORM="xcb")

        editor = subprocess.Popen([editor_program, folder], env=env)
        procs.append(editor)
        rect = make_page(pupil, editor, folder)

        app = subprocess.Popen([program], cwd=folder, env=env)
        procs.append(app)
        pupil.window("Pelomi", 20)
        wait_for(lambda: pupil.outer_geometry(pupil.window("Pelomi"))[2:] == (1006, 715), 10,
                 "the menu to reach its outer size")
        pupil.click("Pelomi", 808 + 80, 128 + 36)
        pupil.window("单词学习")
        wait_for(lambda: pupil.outer_geometry(pupil.window("单词学习"))[2:] == (1006, 715), 10,
                 "the word screen to reach its outer size")
        page = picture_pixels(os.path.join(folder, "word-2.JPG"))
        pupil.click("单词学习", 808 + 40, 40 + 16)
        pupil.key("单词学习", "Down", "Down")   # 第2单元
        wait_for(lambda: page_difference(pupil, "单词学习", PAGE_AREA, page) < 6, 10, "the unit 2 page to show")
        check(True, "choosing 第2单元 shows the page the teacher made")

        at = pupil.click("单词学习", PAGE_AREA[0] + rect[0] + rect[2] // 2, PAGE_AREA[1] + rect[1] + rect[3] // 2)
        onset = desktop.recorder.onset(TONES["t2.mp3"], at)
        check(onset is not None, "clicking the printed word plays t2.mp3, the clip the teacher gave it")
        check(not desktop.recorder.sounding(TONES["t1.mp3"], onset + 0.1), "and not the other clip")
        print("click to sound at the sink: %.0f ms" % (1000 * (onset - at)))
        with open(os.path.join(folder, "pelomi-content.txt"), "rb") as f:
            saved = f.read()
        pupil.click("单词学习", 840 + 50, 552 + 30)  # 返回
        wait_for(lambda: not pupil.windows("单词学习"), 10, "the word screen to hide")
        pupil.click("Pelomi", 808 + 80, 536 + 36)  # 退出程序
        try:
            app.wait(10)
        except subprocess.TimeoutExpired:
            raise Failure("退出程序 did not end the program")
        with open(os.path.join(folder, "pelomi-content.txt"), "rb") as f:
            check(f.read() == saved, "the program left the content file as the editor wrote it")
    finally:
        for proc in procs:
            if proc.poll() is None:
                proc.send_signal(signal.SIGTERM)
        desktop.close()
        shutil.rmtree(workdir, ignore_errors=True)

if __name__ == "__main__":
    run_test(run, program=None, editor=None, content="folder of the demo content (pages)")
