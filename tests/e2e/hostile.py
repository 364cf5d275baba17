#!/usr/bin/env python3
"""Gives the real program broken and hostile content, as a careless or
malicious textbook folder would, on the virtual desktop of harness.py.

Each bad page picture or clip must bring the error box naming what went
wrong, leave the page and its hotspots as they were, and the next good click
must play. A bad game movie must bring the game area's message while the rest
of the program goes on working. Texts are read as a screen reader reads them
(AT-SPI); sound is heard through the recording of the sound output.
"""
import functools
import os
import shutil
import signal
import subprocess
import tempfile
import time

from harness import (Desktop, Failure, Pupil, SKY, check, near, page_difference, picture_pixels,
                     prepare_content, run_test, wait_for, TONES)

WORDS = "单词学习"
GAMES = "边学边玩"
PAGE_AREA = (16, 24)
IMAGE2 = (104 + 30, 344 + 12)   # plays word-1-1.mp3 on unit 1's page
IMAGE7 = (256 + 28, 496 + 16)   # plays word-1-5.mp3


class ReadableDesktop(Desktop):
    """The desktop plus a session bus, so that AT-SPI can read the program's texts."""

    def __init__(self, workdir):
        super().__init__(workdir)
        bus = self._spawn(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                          stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        address = bus.stdout.readline().strip()
        if not address:
            raise Failure("the session bus did not start")
        self.env.update(DBUS_SESSION_BUS_ADDRESS=address, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                        NO_AT_BRIDGE="0")
        # The reader (this process) finds the accessibility bus through the same session.
        os.environ.update(DBUS_SESSION_BUS_ADDRESS=address, DISPLAY=self.env["DISPLAY"])
        import gi
        gi.require_version("Atspi", "2.0")
        from gi.repository import Atspi
        self.atspi = Atspi

    def texts(self):
        """Every name and label text on show in every running program, freshly read."""
        atspi = self.atspi
        found = []

        def walk(node, depth):
            try:
                name = node.get_name()
                if name and node.get_state_set().contains(atspi.StateType.SHOWING):
                    found.append(name)
                for i in range(node.get_child_count()):
                    child = node.get_child_at_index(i)
                    if child is not None and depth < 25:
                        walk(child, depth + 1)
            except Exception:  # a window that closed while being read
                pass

        desktop = atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            if app is not None:
                app.set_cache_mask(atspi.Cache.NONE)
                walk(app, 0)
        return found

    def text_starting(self, prefix, timeout=20):
        seen = []

        def look():
            seen[:] = [t for t in self.texts() if t.startswith(prefix)]
            return seen
        wait_for(look, timeout, "a text starting with %r" % (prefix,))
        return seen[0]


def jpeg_segments(data):
    """(marker, offset) of each segment up to the first scan."""
    at = 2
    while at + 4 <= len(data):
        marker = data[at + 1]
        yield marker, at
        if marker == 0xDA:
            return
        at += 2 + int.from_bytes(data[at + 2:at + 4], "big")


def with_declared_size(jpeg, width, height):
    for marker, at in jpeg_segments(jpeg):
        if marker in (0xC0, 0xC1, 0xC2):
            return jpeg[:at + 5] + height.to_bytes(2, "big") + width.to_bytes(2, "big") + jpeg[at + 9:]
    raise Failure("no frame header in the page picture")


def header_only(jpeg):
    for marker, at in jpeg_segments(jpeg):
        if marker == 0xDA:
            return jpeg[:at]
    raise Failure("no scan in the page picture")


class Session:
    """The program started on the desktop, in `folder` unless `cwd` says otherwise; `folder`
    holds the pages it is expected to show."""

    def __init__(self, desktop, program, folder, arguments=(), cwd=None):
        self.desktop = desktop
        self.pupil = Pupil(desktop)
        self.rec = desktop.recorder
        self.folder = folder
        env = dict(desktop.env, LANG="C.UTF-8", QT_QPA_PLATFORM="xcb")
        self.app = subprocess.Popen([program, *arguments], cwd=cwd or folder, env=env)
        desktop.procs.append(self.app)
        self.pupil.window("Pelomi", 30)
        wait_for(lambda: self.pupil.outer_geometry(self.pupil.window("Pelomi"))[2:] == (1006, 715), 10,
                 "the menu to reach its outer size")

    def path(self, name):
        return os.path.join(self.folder, name)

    def boxes(self):
        return [w for w in self.pupil.windows("Pelomi") if self.pupil.outer_geometry(w)[2:] != (1006, 715)]

    def error_box(self, what):
        """Waits for the error box, reads its text, closes it with Return."""
        wait_for(lambda: self.boxes(), 15, "the error box for " + what)
        boxes = self.boxes()
        check(len(boxes) == 1, what + " brings one error box")
        text = self.desktop.text_starting(("Cannot ", "JPEG error", "Unknown picture"), 10)
        self.pupil.x("xdotool", "windowfocus", "--sync", boxes[0], "key", "Return")
        wait_for(lambda: not self.boxes(), 10, "the error box to close")
        return text

    def no_box_for(self, seconds):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            if self.boxes():
                return False
            time.sleep(0.1)
        return True

    def plays(self, spot, clip):
        at = self.pupil.click(WORDS, *spot)
        return self.rec.onset(TONES[clip], at, limit=3.0) is not None


def open_word_page(session):
    pupil = session.pupil
    pupil.click("Pelomi", 808 + 80, 128 + 36)
    pupil.window(WORDS)
    wait_for(lambda: pupil.outer_geometry(pupil.window(WORDS))[2:] == (1006, 715), 10, "the word screen")
    page = picture_pixels(session.path("word-1.JPG"))
    pupil.click(WORDS, 808 + 40, 40 + 16)
    pupil.key(WORDS, "Down")
    wait_for(lambda: page_difference(pupil, WORDS, PAGE_AREA, page) < 6, 10, "the unit page to show")
    check(session.plays(IMAGE2, "word-1-1.mp3"), "unit 1's page is shown and Image2 plays")
    return page


def writes(path, data):
    """A case's set-up: PATH holds DATA."""
    def make():
        with open(path, "wb") as f:
            f.write(data)
    return make


def copies(path, folder, name):
    """A case's set-up: PATH is a copy of NAME in FOLDER."""
    return lambda: shutil.copy(os.path.join(folder, name), path)


def bad_pictures(session, page, many_scans):
    folder = session.folder
    good = open(session.path("word-1.JPG"), "rb").read()
    subprocess.run(["convert", session.path("word-1.JPG"), os.path.join(folder, "page.png")], check=True)
    subprocess.run([many_scans, os.path.join(folder, "many.jpg"), "800", "1133"], check=True)
    shutil.move(session.path("word-1.JPG"), os.path.join(folder, "good.page"))
    picture = session.path("word-1.JPG")
    open_failure = 'Cannot open file "%s". ' % picture

    write = functools.partial(writes, picture)
    copy = functools.partial(copies, picture, folder)

    cases = [
        ("missing", lambda: None, open_failure + os.strerror(2)),
        ("empty", write(b""), "JPEG error #"),
        ("truncated", write(good[:len(good) // 2]), "JPEG error #"),
        ("only a header", write(header_only(good)), "JPEG error #"),
        ("an MP3 named .JPG", copy("word-1-1.mp3"), "JPEG error #"),
        ("a PNG named .JPG", copy("page.png"), "JPEG error #"),
        ("progressive in 2112 scans", copy("many.jpg"), "JPEG error #"),
        ("declaring 60000x60000", write(with_declared_size(good, 60000, 60000)), "JPEG error #"),
        ("a folder", lambda: os.mkdir(picture), open_failure + os.strerror(21)),
        ("a named pipe", lambda: os.mkfifo(picture), open_failure + "Not a regular file."),
        ("a link loop", lambda: os.symlink("word-1.JPG", picture), open_failure + os.strerror(40)),
    ]
    for what, make, expected in cases:
        make()
        session.pupil.key(WORDS, "Down", "Up")   # 第2单元 (no page), then 第1单元 again
        text = session.error_box("a page picture that is " + what)
        check(text.startswith(expected), "its message reads %r" % text)
        check(page_difference(session.pupil, WORDS, PAGE_AREA, page) < 6, "the page shown stays as it was")
        check(session.plays(IMAGE2, "word-1-1.mp3"), "Image2 keeps its place and plays")
        if os.path.isdir(picture) and not os.path.islink(picture):
            os.rmdir(picture)
        elif os.path.lexists(picture):
            os.remove(picture)
    shutil.move(os.path.join(folder, "good.page"), picture)


def bad_clips(session, page):
    folder = session.folder
    clip = session.path("word-1-5.mp3")
    good = open(clip, "rb").read()
    os.remove(clip)
    subprocess.run(["sox", "-n", "-r", "44100", "-c", "1", os.path.join(folder, "tone.wav"), "synth", "2",
                    "sine", str(TONES["word-1-5.mp3"])], check=True)
    subprocess.run(["sox", os.path.join(folder, "tone.wav"), os.path.join(folder, "tone.ogg")], check=True)
    open_failure = 'Cannot open clip "%s". ' % clip

    write = functools.partial(writes, clip)
    copy = functools.partial(copies, clip, folder)

    failing = [
        ("missing", lambda: None, os.strerror(2) + "."),
        ("empty", write(b""), "Stream contains no data."),
        ("a page picture named .mp3", copy("1-1.JPG"), "The file holds no sound."),
        ("a folder", lambda: os.mkdir(clip), os.strerror(21) + "."),
        ("a named pipe", lambda: os.mkfifo(clip), "Not a regular file."),
    ]
    for what, make, reason in failing:
        make()
        session.pupil.click(WORDS, *IMAGE7)
        text = session.error_box("a clip that is " + what)
        check(text == open_failure + reason, "its message reads %r" % text)
        check(page_difference(session.pupil, WORDS, PAGE_AREA, page) < 6, "the page shown stays as it was")
        check(session.plays(IMAGE2, "word-1-1.mp3"), "the next click plays")
        if os.path.isdir(clip):
            os.rmdir(clip)
        elif os.path.lexists(clip):
            os.remove(clip)

    # The media system goes by what a file holds: these play what they have.
    playing = [
        ("truncated", write(good[:len(good) // 2])),
        ("a WAV named .mp3", copy("tone.wav")),
        ("an Ogg Vorbis named .mp3", copy("tone.ogg")),
    ]
    for what, make in playing:
        make()
        check(session.plays(IMAGE7, "word-1-5.mp3"), "a clip that is %s plays" % what)
        check(session.no_box_for(1.0), "and brings no error box")
        os.remove(clip)
    with open(clip, "wb") as f:
        f.write(good)


def sky_pixel(pupil):
    """A pixel of the game's sky, near the stage's top-left corner."""
    x, y = pupil.client_origin(pupil.window(GAMES))
    return pupil.pixel(pupil.screenshot(), x + 40 + 5, y + 16 + 5)


def program_copy(program, workdir):
    """The program's folder as installed, for a game movie of the test's choosing."""
    source = os.path.dirname(program)
    folder = os.path.join(workdir, "program")
    os.makedirs(folder)
    for name in ("pelomi", "pelomi-player"):
        if os.path.exists(os.path.join(source, name)):
            shutil.copy2(os.path.join(source, name), folder)
    shutil.copytree(os.path.join(source, "ruffle"), os.path.join(folder, "ruffle"))
    return folder


def bad_movies(desktop, program, content_folder, workdir):
    folder = program_copy(program, workdir)
    good = open(os.path.join(os.path.dirname(program), "game2.swf"), "rb").read()
    movie = os.path.join(folder, "game2.swf")
    session = Session(desktop, os.path.join(folder, "pelomi"), content_folder)
    pupil = session.pupil
    try:
        cases = [
            ("missing", None, "无法播放游戏：找不到文件 "),
            ("empty", b"", "无法播放游戏：文件已损坏 "),
            ("not a Flash movie", b"This is a word list, not a game.\n" * 40, "无法播放游戏：文件已损坏 "),
            ("a truncated Flash movie", good[:len(good) // 3], "无法播放游戏：文件已损坏 "),
        ]
        open_word_page(session)
        pupil.click(WORDS, 840 + 50, 552 + 30)  # 返回
        wait_for(lambda: not pupil.windows(WORDS), 10, "the word screen to hide")
        pupil.click("Pelomi", 808 + 80, 408 + 36)
        pupil.window(GAMES)
        for what, data, message in cases:
            # The good movie first: it plays after any bad one, and no earlier message stays on show.
            with open(movie, "wb") as f:
                f.write(good)
            pupil.click(GAMES, 864 + 60, 72 + 24)  # 游戏一
            wait_for(lambda: near(sky_pixel(pupil), SKY), 30, "the good movie's first frame")
            wait_for(lambda: not [t for t in desktop.texts() if t.startswith("无法播放游戏")], 10,
                     "the message to go")
            os.remove(movie)
            if data is not None:
                with open(movie, "wb") as f:
                    f.write(data)
            pupil.click(GAMES, 864 + 60, 72 + 24)  # 游戏一
            text = desktop.text_starting(message, 30)
            check(text == message + movie, "a game movie that is %s shows %r in the game area" % (what, text))
            check(not session.boxes(), "and no error box")
            # Another screen still works meanwhile.
            pupil.click(GAMES, 864 + 60, 496 + 24)  # 返回
            wait_for(lambda: not pupil.windows(GAMES), 10, "the game screen to hide")
            pupil.click("Pelomi", 808 + 80, 128 + 36)
            pupil.window(WORDS)
            time.sleep(0.5)
            check(session.plays(IMAGE2, "word-1-1.mp3"), "the word screen still plays")
            pupil.click(WORDS, 840 + 50, 552 + 30)  # 返回
            wait_for(lambda: not pupil.windows(WORDS), 10, "the word screen to hide")
            pupil.click("Pelomi", 808 + 80, 408 + 36)
            pupil.window(GAMES)
        pupil.click(GAMES, 864 + 60, 496 + 24)
        wait_for(lambda: not pupil.windows(GAMES), 10, "the game screen to hide")
        quit_program(session)
    finally:
        stop(session.app)


def quit_program(session):
    session.pupil.click("Pelomi", 808 + 80, 536 + 36)
    try:
        session.app.wait(15)
    except subprocess.TimeoutExpired:
        raise Failure("退出程序 did not end the program")
    check(session.app.returncode == 0, "退出程序 ends the program")


def stop(app):
    if app.poll() is None:
        app.send_signal(signal.SIGTERM)
        try:
            app.wait(10)
        except subprocess.TimeoutExpired:
            app.kill()


def run(program, content, many_scans):
    workdir = tempfile.mkdtemp(prefix="pelomi-hostile-")
    desktop = ReadableDesktop(workdir)
    session = None
    try:
        folder = prepare_content(content, workdir)
        session = Session(desktop, program, folder)
        page = open_word_page(session)
        bad_pictures(session, page, many_scans)
        bad_clips(session, page)
        session.pupil.click(WORDS, 840 + 50, 552 + 30)  # 返回
        wait_for(lambda: not session.pupil.windows(WORDS), 10, "the word screen to hide")
        quit_program(session)
        # Last: the game movie lies beside the program, so a copy of the program plays it.
        bad_movies(desktop, program, folder, workdir)
    finally:
        if session:
            stop(session.app)
        desktop.close()
        shutil.rmtree(workdir, ignore_errors=True)

if __name__ == "__main__":
    run_test(run, program=None, content="folder of the demo content (pages)",
             many_scans="the tool that writes a JPEG in thousands of scans")
