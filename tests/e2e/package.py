#!/usr/bin/env python3
"""The Debian package as a family's computer gets it. Unpacked into a
temporary root (dpkg-deb -x), it holds every file the program opens at run
time, laid out as in the build tree; its menu entry and metainfo pass their
validators and lintian finds no error. Then the program is started from the
menu entry's Exec line, under that root, on a virtual display with its own
sound server: the demo textbook shows, a click sounds, and the game plays
(Ruffle and the movie are found through bin/'s link). Last, a textbook pack
made with the packaged editor is known by its type, by name and by its first
bytes, and a double click on it (xdg-open) opens it in the program."""
import glob
import os
import re
import shlex
import shutil
import struct
import subprocess
import tempfile

from harness import (RATE, SKY, WINDOW, Desktop, Pupil, check, near, page_difference, picture_pixels,
                     run_test, wait_for)

PRIVATE = "usr/lib/pelomi"
DEMO = "usr/share/pelomi/demo"

# What the programs open from their own folder at run time, as the build tree
# lays it out beside the executable (glob patterns). The package's private
# folder holds the same files under the same names.
PRIVATE_FILES = [
    "pelomi", "pelomi-editor", "pelomi-player",
    "game2.swf",
    "ruffle/ruffle.js", "ruffle/core.ruffle.*.js", "ruffle/*.wasm", "ruffle/LICENSE*",
]

ICON_SIZES = (16, 32, 48, 64, 128, 256)
MENU_SIZE = (1006, 715)


def run_tool(args, **kw):
    result = subprocess.run(args, capture_output=True, text=True, **kw)
    return result.returncode, (result.stdout + result.stderr).strip()


def demo_files(build, lessons):
    """Every page and clip the demo's sources name, and the content file when the build makes one."""
    names = set()
    with open(lessons, encoding="utf-8") as f:
        for line in f:
            fields = [field.strip() for field in line.split("|")]
            if fields[0] == "page":
                names.add(fields[1])
            elif fields[0] in ("word", "say"):
                names.add(fields[2])
    if os.path.exists(os.path.join(build, "content", "pelomi-content.txt")):
        names.add("pelomi-content.txt")
    return sorted(names)


def entry_value(entry, key):
    with open(entry, encoding="utf-8") as f:
        return next(line.split("=", 1)[1].strip() for line in f if line.startswith(key + "="))


def same_bytes(a, b):
    with open(a, "rb") as fa, open(b, "rb") as fb:
        return fa.read() == fb.read()


def check_contents(root, build, lessons, xpm):
    for program in ("pelomi", "pelomi-editor"):
        link = os.path.join(root, "usr/bin", program)
        check(os.path.islink(link) and os.readlink(link) == "../lib/pelomi/" + program,
              "usr/bin/%s is a relative link to ../lib/pelomi/%s" % (program, program))
    for pattern in PRIVATE_FILES:
        built = sorted(glob.glob(os.path.join(build, pattern)))
        check(built, "the build tree holds %s" % pattern)
        for path in built:
            name = os.path.relpath(path, build)
            installed = os.path.join(root, PRIVATE, name)
            check(os.path.isfile(installed), "the package holds %s/%s" % (PRIVATE, name))
            if os.access(path, os.X_OK):
                check(os.access(installed, os.X_OK), "%s/%s is executable" % (PRIVATE, name))
            else:
                check(same_bytes(path, installed), "%s/%s is the built file" % (PRIVATE, name))
    names = demo_files(build, lessons)
    wrong = [n for n in names if not os.path.exists(os.path.join(root, DEMO, n))
             or not same_bytes(os.path.join(build, "content", n), os.path.join(root, DEMO, n))]
    check(not wrong, "%s holds the %d pages and clips of the demo textbook as built (wrong: %s)"
          % (DEMO, len(names), wrong))

    entries = sorted(glob.glob(os.path.join(root, "usr/share/applications/*.desktop")))
    execs = sorted(os.path.basename(shlex.split(entry_value(e, "Exec"))[0]) for e in entries)
    check(execs == ["pelomi", "pelomi-editor"], "two menu entries: the program's and the editor's (%s)" % execs)
    entry = next(e for e in entries if os.path.basename(shlex.split(entry_value(e, "Exec"))[0]) == "pelomi")
    icon = entry_value(entry, "Icon")
    for size in ICON_SIZES:
        png = os.path.join(root, "usr/share/icons/hicolor/%dx%d/apps/%s.png" % (size, size, icon))
        seen = run_tool(["identify", "-format", "%w %h", png])[1] if os.path.exists(png) else "none"
        check(seen == "%d %d" % (size, size), "the icon %s at %d px (seen: %s)" % (icon, size, seen))
    small = os.path.join(root, "usr/share/icons/hicolor/16x16/apps/%s.png" % icon)
    pixels = [subprocess.run(["convert", p, "-depth", "8", "rgba:-"], capture_output=True, check=True).stdout
              for p in (small, xpm)]
    check(pixels[0] == pixels[1], "the 16 px icon is the program's own icon")
    check(os.path.exists(os.path.join(root, "usr/share/icons/hicolor/scalable/apps/%s.svg" % icon)),
          "the scalable icon")
    return entry


def check_pack_type(root, entry):
    """The pack's type: its shared-mime-info package, its icon, and the menu entry that opens it."""
    packages = glob.glob(os.path.join(root, "usr/share/mime/packages/*.xml"))
    check(len(packages) == 1, "one shared-mime-info package (%s)" % packages)
    with open(packages[0], encoding="utf-8") as f:
        declared = re.findall(r'<mime-type type="([^"]+)"', f.read())
    check(len(declared) == 1, "it declares one type (%s)" % declared)
    pack_type = declared[0]
    icon = pack_type.replace("/", "-")
    for size in ICON_SIZES:
        png = os.path.join(root, "usr/share/icons/hicolor/%dx%d/mimetypes/%s.png" % (size, size, icon))
        seen = run_tool(["identify", "-format", "%w %h", png])[1] if os.path.exists(png) else "none"
        check(seen == "%d %d" % (size, size), "the type's icon %s at %d px (seen: %s)" % (icon, size, seen))
    check(os.path.exists(os.path.join(root, "usr/share/icons/hicolor/scalable/mimetypes/%s.svg" % icon)),
          "the type's scalable icon")
    check(pack_type in entry_value(entry, "MimeType").split(";"),
          "the menu entry opens %s (MimeType=%s)" % (pack_type, entry_value(entry, "MimeType")))
    check(shlex.split(entry_value(entry, "Exec"))[-1] == "%f", "the Exec line takes the file as %f")
    check(entry_value(entry, "Path") == "/" + DEMO, "the entry starts in the demo textbook (Path=/%s)" % DEMO)
    return pack_type


def check_validators(root, entry, deb):
    for desktop in glob.glob(os.path.join(os.path.dirname(entry), "*.desktop")):
        status, out = run_tool(["desktop-file-validate", desktop])
        check(status == 0 and not out, "desktop-file-validate %s: no error, no warning (%s)"
              % (os.path.basename(desktop), out or "silent"))
    for metainfo in glob.glob(os.path.join(root, "usr/share/metainfo/*.xml")):
        status, out = run_tool(["appstreamcli", "validate", "--no-net", "--pedantic", metainfo])
        issues = [l for l in out.splitlines() if l[:2] in ("E:", "W:")]
        check(status == 0 and not issues, "appstreamcli validate: no error, no warning (%s)" % out)
    status, out = run_tool(["appstreamcli", "validate-tree", "--no-net", "--pedantic", root])
    issues = [l for l in out.splitlines() if l[:2] in ("E:", "W:")]
    check(status == 0 and not issues, "appstreamcli validate-tree: no error, no warning (%s)" % out)
    status, out = run_tool(["lintian", "--fail-on", "error", "--tag-display-limit", "0", "--display-info", deb])
    print(out)
    check(status == 0, "lintian reports no error")
    hardening = [line for line in out.splitlines() if " hardening-" in line]
    check(not hardening, "the programs are built with Debian's hardening flags (%s)" % hardening)


def exec_line(entry, root):
    """The entry's Exec line as the menu starts it (no file for %f), its absolute paths moved under root."""
    return [root + arg if arg.startswith("/") else arg for arg in shlex.split(entry_value(entry, "Exec"))
            if arg != "%f"]


def sound_onset(rec, after, limit=3.0, threshold=800):
    """The first time after `after` at which the sink plays anything louder than threshold."""
    start = rec.sample_at(after)
    end = start + int(limit * RATE)
    wait_for(lambda: len(rec.samples) // 2 > end, limit + 5, "the recording to catch up")
    for at in range(start, end, WINDOW):
        window = struct.unpack_from("<%dh" % WINDOW, rec.samples, at * 2)
        if max(abs(x) for x in window) > threshold:
            return rec.time_of(at)
    return None


def play_from_menu_entry(entry, root, workdir):
    command = exec_line(entry, root)
    desktop = Desktop(workdir)
    app = None
    try:
        pupil = Pupil(desktop)
        env = dict(desktop.env, LANG="C.UTF-8", QT_QPA_PLATFORM="xcb")
        # Started where a desktop starts it: in the entry's Path.
        app = subprocess.Popen(command, cwd=root + entry_value(entry, "Path"), env=env)
        desktop.procs.append(app)
        menu = pupil.window("Pelomi", 20)
        wait_for(lambda: pupil.outer_geometry(pupil.window("Pelomi"))[2:] == MENU_SIZE, 10, "the menu's outer size")
        check(True, "the menu entry's command shows the menu")
        wm_class = pupil.x("xprop", "-id", menu, "WM_CLASS") or ""
        check(wm_class.endswith('"%s"' % entry_value(entry, "StartupWMClass")),
              "the windows' class is the entry's StartupWMClass (%s)" % wm_class)

        pupil.click("Pelomi", 808 + 80, 128 + 36)  # 单词学习
        wait_for(lambda: pupil.outer_geometry(pupil.window("单词学习"))[2:] == MENU_SIZE, 10, "the word screen")
        pupil.click("单词学习", 808 + 40, 40 + 16)
        pupil.key("单词学习", "Down")  # 第1单元
        page = picture_pixels(os.path.join(root, DEMO, "word-1.JPG"))
        wait_for(lambda: page_difference(pupil, "单词学习", (16, 24), page) < 6, 10, "the demo page to show")
        check(True, "单词学习 → 第1单元 shows the installed demo page")

        rec = desktop.recorder
        click = pupil.click("单词学习", 104 + 30, 344 + 12)  # Image2: word-1-1.mp3
        check(sound_onset(rec, click - 0.6, limit=0.5) is None, "the sink is silent before the click")
        onset = sound_onset(rec, click)
        check(onset is not None, "clicking the first word sounds at the sink (after %.0f ms)"
              % (1000 * (onset - click) if onset else -1))
        pupil.click("单词学习", 840 + 50, 552 + 30)  # 返回
        wait_for(lambda: not pupil.windows("单词学习"), 10, "the word screen to hide")

        # The game screen finds Ruffle and the movie beside the program, through bin/'s link.
        game = "边学边玩"
        pupil.click("Pelomi", 808 + 80, 408 + 36)
        pupil.window(game)
        pupil.click(game, 864 + 60, 72 + 24)  # 游戏一

        def sky():
            ox, oy = pupil.client_origin(pupil.window(game))
            return near(pupil.pixel(pupil.screenshot(), ox + 40 + 5, oy + 16 + 5), SKY)
        wait_for(sky, 30, "the game's first frame")
        check(True, "游戏一 plays the installed game2.swf in the installed Ruffle")
        pupil.click(game, 864 + 60, 496 + 24)  # 返回
        wait_for(lambda: not pupil.windows(game), 10, "the game screen to hide")

        pupil.click("Pelomi", 808 + 80, 536 + 36)  # 退出程序
        app.wait(15)
        check(app.returncode == 0, "退出程序 ends the program with status 0")
    finally:
        desktop.close()


def desktop_data(root, entry, workdir):
    """The environment of a desktop whose data is the package's, installed as the package's triggers
    would: the type database built, the menu entry naming the programs under root."""
    subprocess.run(["update-mime-database", os.path.join(root, "usr/share/mime")], check=True)
    with open(entry, encoding="utf-8") as f:
        text = f.read()
    with open(entry, "w", encoding="utf-8") as f:
        f.write(re.sub(r'^(Exec="|Path=)/', r"\g<1>" + root + "/", text, flags=re.MULTILINE))
    subprocess.run(["update-desktop-database", os.path.dirname(entry)], check=True)
    return dict(XDG_DATA_DIRS=os.path.join(root, "usr/share") + ":/usr/share",
                XDG_DATA_HOME=os.path.join(workdir, "data"), XDG_CONFIG_HOME=os.path.join(workdir, "config"),
                XDG_CURRENT_DESKTOP="GNOME")


def open_pack_from_desktop(entry, root, workdir, pack_type):
    """A pack made with the packaged editor, whose first unit shows lesson 1's page, is known by its
    name and by its first bytes; xdg-open starts the program on it."""
    folder = os.path.join(workdir, "book")
    shutil.copytree(os.path.join(root, DEMO), folder)
    shutil.copy(os.path.join(folder, "1-1.JPG"), os.path.join(folder, "word-1.JPG"))
    pack = os.path.join(workdir, "book.pelomi")
    status, out = run_tool([os.path.join(root, "usr/bin/pelomi-editor"), "--pack", folder, pack])
    check(status == 0, "the packaged editor packs a textbook (%s)" % out)
    unnamed = os.path.join(workdir, "book from a teacher")
    shutil.copy(pack, unnamed)

    desktop = Desktop(tempfile.mkdtemp(dir=workdir))
    env = dict(desktop.env, LANG="C.UTF-8", QT_QPA_PLATFORM="xcb", **desktop_data(root, entry, workdir))
    try:
        for path, how in ((pack, "by its name"), (unnamed, "by its first bytes")):
            status, seen = run_tool(["xdg-mime", "query", "filetype", path], env=env)
            check(seen == pack_type, "xdg-mime knows a pack %s (%s)" % (how, seen))
        status, seen = run_tool(["xdg-mime", "query", "default", pack_type], env=env)
        check(seen == os.path.basename(entry), "the program's menu entry opens packs (%s)" % seen)
        # The program it starts keeps what it was given as output: a file, not a pipe waited on.
        log = os.path.join(workdir, "xdg-open.log")
        with open(log, "w") as output:
            status = subprocess.run(["xdg-open", pack], env=env, cwd=workdir, stdout=output, stderr=output,
                                    timeout=30).returncode
        check(status == 0, "xdg-open starts the program (%s)" % open(log).read().strip())
        pupil = Pupil(desktop)
        wait_for(lambda: pupil.outer_geometry(pupil.window("Pelomi", 20))[2:] == MENU_SIZE, 10, "the menu")
        pupil.click("Pelomi", 808 + 80, 128 + 36)  # 单词学习
        wait_for(lambda: pupil.outer_geometry(pupil.window("单词学习"))[2:] == MENU_SIZE, 10, "the word screen")
        pupil.click("单词学习", 808 + 40, 40 + 16)
        pupil.key("单词学习", "Down")  # 第1单元
        page = picture_pixels(os.path.join(folder, "word-1.JPG"))
        wait_for(lambda: page_difference(pupil, "单词学习", (16, 24), page) < 6, 10, "the pack's page to show")
        check(True, "a double click on the pack opens it: 第1单元 shows the pack's page, not the demo's")
        pupil.click("单词学习", 840 + 50, 552 + 30)  # 返回
        wait_for(lambda: not pupil.windows("单词学习"), 10, "the word screen to hide")
        pupil.click("Pelomi", 808 + 80, 536 + 36)  # 退出程序
        wait_for(lambda: not pupil.windows("Pelomi"), 15, "the program to end")
    finally:
        desktop.close()


def run(deb, build, lessons, xpm):
    workdir = tempfile.mkdtemp(prefix="pelomi-package-")
    try:
        root = os.path.join(workdir, "root")
        subprocess.run(["dpkg-deb", "-x", deb, root], check=True)
        entry = check_contents(root, build, lessons, xpm)
        pack_type = check_pack_type(root, entry)
        check_validators(root, entry, deb)
        play_from_menu_entry(entry, root, workdir)
        open_pack_from_desktop(entry, root, workdir, pack_type)
    finally:
        shutil.rmtree(workdir, ignore_errors=True)

if __name__ == "__main__":
    run_test(run, deb=None, build="the build tree the package was made from",
             lessons="the demo textbook's sources (lessons.txt)", icon="the program's own icon (pelomi.xpm)")
