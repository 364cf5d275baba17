#!/usr/bin/env python3
"""The textbook folder on the command line, as a parent uses it. A folder that
cannot be entered ends the program at once with status 2 and a one-line
message on stderr (and the error box on a display); a good folder is where
the pages are read from, wherever the program was started."""
import os
import shutil
import subprocess
import tempfile

from harness import Desktop, Pupil, check, page_difference, picture_pixels, run_test, wait_for

MENU_SIZE = (1006, 715)


def without_display(program, folder):
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
    return subprocess.run([program, folder], env=env, capture_output=True, text=True, timeout=30)


def check_refusal(returncode, stderr, folder, how):
    lines = stderr.splitlines()
    check(returncode == 2, "%s: exit status 2 (seen %d)" % (how, returncode))
    check(len(lines) == 1 and '"%s"' % folder in lines[0],
          "%s: one line on stderr naming the folder (seen %r)" % (how, stderr))


def refused_on_display(desktop, pupil, program, arguments, cwd):
    """Starts the program on the display; returns its exit status and stderr after OK on the error box."""
    env = dict(desktop.env, LANG="C.UTF-8", QT_QPA_PLATFORM="xcb")
    app = subprocess.Popen([program] + arguments, cwd=cwd, env=env, stderr=subprocess.PIPE, text=True)
    try:
        box = pupil.window("Pelomi", 20)
        check(pupil.outer_geometry(box)[2:] != MENU_SIZE, "the window is the error box, not the menu")
        pupil.x("xdotool", "windowfocus", "--sync", box, "key", "Return")
        app.wait(15)
        return app.returncode, app.stderr.read()
    finally:
        if app.poll() is None:
            app.kill()
            app.wait()


def run(program, content):
    workdir = tempfile.mkdtemp(prefix="pelomi-folder-")
    desktop = None
    try:
        textbook = os.path.join(workdir, "课本 3B")
        os.makedirs(textbook)
        shutil.copy(os.path.join(content, "word-1.JPG"), textbook)
        a_file = os.path.join(textbook, "word-1.JPG")
        bad = [(os.path.join(workdir, "missing"), "a folder that does not exist"),
               (a_file, "a file in place of the folder"),
               ("", "an empty folder name")]

        for folder, how in bad:
            result = without_display(program, folder)
            check_refusal(result.returncode, result.stderr, folder, how + ", no display")
            check(result.stdout == "", how + ", no display: nothing on stdout")

        desktop = Desktop(workdir)
        pupil = Pupil(desktop)
        missing = bad[0][0]
        status, stderr = refused_on_display(desktop, pupil, program, [missing], workdir)
        check_refusal(status, stderr, missing, "a missing folder on a display, after OK on its error box")
        check(not pupil.windows("Pelomi"), "no window is left")

        status, stderr = refused_on_display(desktop, pupil, program, ["课本 3B", "surplus"], workdir)
        check(status == 2 and '"surplus"' in stderr, "an argument beyond the folder is refused with status 2")

        # A good folder, named relative to where the program starts.
        env = dict(desktop.env, LANG="C.UTF-8", QT_QPA_PLATFORM="xcb")
        app = subprocess.Popen([program, "课本 3B"], cwd=workdir, env=env)
        desktop.procs.append(app)
        pupil.window("Pelomi", 20)
        wait_for(lambda: pupil.outer_geometry(pupil.window("Pelomi"))[2:] == MENU_SIZE, 10, "the menu's outer size")
        pupil.click("Pelomi", 808 + 80, 128 + 36)  # 单词学习
        wait_for(lambda: pupil.outer_geometry(pupil.window("单词学习"))[2:] == MENU_SIZE, 10, "the word screen")
        pupil.click("单词学习", 808 + 40, 40 + 16)
        pupil.key("单词学习", "Down")  # 第1单元
        page = picture_pixels(a_file)
        wait_for(lambda: page_difference(pupil, "单词学习", (16, 24), page) < 6, 10, "the unit page to show")
        check(True, "started on a relative folder, 第1单元 shows that folder's word-1.JPG")
        pupil.click("单词学习", 840 + 50, 552 + 30)  # 返回
        wait_for(lambda: not pupil.windows("单词学习"), 10, "the word screen to hide")
        pupil.click("Pelomi", 808 + 80, 536 + 36)  # 退出程序
        app.wait(15)
        check(app.returncode == 0, "退出程序 ends the program with status 0")
    finally:
        if desktop:
            desktop.close()
        shutil.rmtree(workdir, ignore_errors=True)

if __name__ == "__main__":
    run_test(run, program=None, content="folder of the demo content (pages)")
