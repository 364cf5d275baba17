#!/usr/bin/env python3
"""The Debian packages as a family's computer gets them: pelomi, the pupil's
program, and pelomi-editor, the content editor, which depends on the pupil's
package of the same version and brings what only the editor needs. Each is
unpacked on its own (dpkg-deb -x) and holds its own files, none of the
other's; the pupil's holds every file the program opens at run time, laid out
as in the build tree; their menu entries and metainfo pass their validators
and lintian finds no error in either. Then both are unpacked into one
temporary root, as installing both lays them out, and each program is started
from its menu entry's Exec line, under that root, on a virtual display with
its own sound server: the demo textbook shows, a click sounds, and the game
plays (Ruffle and the movie are found through bin/'s link); the editor's
window opens. Last, a textbook pack made with the packaged editor is known by
its type, by name and by its first bytes, and a double click on it (xdg-open)
opens it in the program."""
import glob
import os
import re
import shlex
import shutil
import struct
import subprocess
import tempfile

from harness import (EDITOR_TITLE, RATE, SKY, WINDOW, Desktop, Pupil, check, ere, near, page_difference,
                     picture_pixels, run_test, wait_for)

PRIVATE = "usr/lib/pelomi"
DEMO = "usr/share/pelomi/demo"

# What each package's programs open from their own folder at run time, as the
# build tree lays it out beside the executable (glob patterns). The private
# folder holds the same files under the same names.
PUPIL_FILES = [
    "pelomi", "pelomi-player", "pelomi-microphone.so",
    "game2.swf",
    "ruffle/ruffle.js", "ruffle/core.ruffle.*.js", "ruffle/*.wasm", "ruffle/LICENSE*",
]
EDITOR_FILES = ["pelomi-editor"]
# What the editor alone brings: the package its menu entry, manual page and
# metainfo come in, none of them in the pupil's.
EDITOR_OWN = ["usr/lib/pelomi/pelomi-editor", "usr/bin/pelomi-editor",
              "usr/share/applications/org.pelomi.pelomi.editor.desktop",
              "usr/share/man/man1/pelomi-editor.1.gz",
              "usr/share/metainfo/org.pelomi.pelomi.editor.metainfo.xml"]
# What only the editor needs at run time, by package name: PDF pages, text
# recognition, the MP3 encoder. (Debian 12's LAME and PulseAudio plug-ins are
# in gstreamer1.0-plugins-good with the MP3 decoder the pupil's program needs;
# gstreamer1.0-pulseaudio, now transitional, and lame's own library are not.)
# The aligner speaks a page's sentences with libespeak-ng, whose package brings its voices' data.
EDITOR_ONLY_DEPENDS = re.compile(r"poppler|tesseract|lame|gstreamer1\.0-pulseaudio|espeak")
EDITOR_RUN_DEPENDS = ["tesseract-ocr-eng", "gstreamer1.0-plugins-good", "libespeak-ng1"]
# What the pupil's program needs to say a clip after it: the sound server's
# client library, which its microphone module links, and the PulseAudio
# source in GStreamer's good plug-ins.
PUPIL_MICROPHONE_DEPENDS = ["libpulse0", "gstreamer1.0-plugins-good"]
COPYRIGHT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../packaging/debian/copyright")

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


def files_of(root):
    return {os.path.relpath(os.path.join(folder, name), root)
            for folder, _, names in os.walk(root) for name in names}


def check_private(root, build, program, patterns):
    """The program's link in bin/, and the files of its private folder as built."""
    link = os.path.join(root, "usr/bin", program)
    check(os.path.islink(link) and os.readlink(link) == "../lib/pelomi/" + program,
          "usr/bin/%s is a relative link to ../lib/pelomi/%s" % (program, program))
    for pattern in patterns:
        built = sorted(glob.glob(os.path.join(build, pattern)))
        check(built, "the build tree holds %s" % pattern)
        for path in built:
            name = os.path.relpath(path, build)
            installed = os.path.join(root, PRIVATE, name)
            check(os.path.isfile(installed), "the package holds %s/%s" % (PRIVATE, name))
            if name.endswith(".so"):
                # A module is loaded, not run (Debian leaves the execute bit off shared objects),
                # and is installed with its build tree's search paths taken out: not the same bytes.
                continue
            if os.access(path, os.X_OK):
                check(os.access(installed, os.X_OK), "%s/%s is executable" % (PRIVATE, name))
            else:
                check(same_bytes(path, installed), "%s/%s is the built file" % (PRIVATE, name))


def menu_entry(root, program):
    """The package's one menu entry, which starts `program`."""
    entries = sorted(glob.glob(os.path.join(root, "usr/share/applications/*.desktop")))
    execs = [os.path.basename(shlex.split(entry_value(e, "Exec"))[0]) for e in entries]
    check(execs == [program], "one menu entry, starting %s (%s)" % (program, execs))
    return entries[0]


def check_split(pupil_root, editor_root, debs):
    """Each package holds its own files and the source's copyright; the editor's
    depends on the pupil's of the same version and brings what only it needs."""
    pupil, editor = files_of(pupil_root), files_of(editor_root)
    check(not pupil & editor, "the packages share no file (%s)" % sorted(pupil & editor))
    check(set(EDITOR_OWN) <= editor and not set(EDITOR_OWN) & pupil,
          "the editor's program, menu entry, manual page and metainfo are in pelomi-editor only (%s)"
          % sorted(set(EDITOR_OWN) - editor))
    check(not any(os.path.basename(f).startswith("pelomi-editor") for f in pupil),
          "nothing of the editor in pelomi")
    for root, package in ((pupil_root, "pelomi"), (editor_root, "pelomi-editor")):
        docs = os.path.join(root, "usr/share/doc", package)
        check(same_bytes(os.path.join(docs, "copyright"), COPYRIGHT), "%s carries debian/copyright" % package)
        check(os.path.isfile(os.path.join(docs, "changelog.gz")), "%s carries the changelog" % package)

    fields = {deb: {name: run_tool(["dpkg-deb", "-f", deb, name])[1] for name in ("Package", "Version", "Depends")}
              for deb in debs}
    pupil_fields, editor_fields = (fields[deb] for deb in debs)
    check(pupil_fields["Package"] == "pelomi" and editor_fields["Package"] == "pelomi-editor",
          "the packages are pelomi and pelomi-editor (%s, %s)" % (pupil_fields["Package"], editor_fields["Package"]))
    pupil_depends = [d.strip() for d in pupil_fields["Depends"].split(",")]
    editor_depends = [d.strip() for d in editor_fields["Depends"].split(",")]
    check(not [d for d in pupil_depends if EDITOR_ONLY_DEPENDS.search(d)],
          "pelomi depends on nothing only the editor needs (Depends: %s)" % pupil_fields["Depends"])
    pupil_names = [re.split(r"[ (]", d)[0] for d in pupil_depends]
    check(all(name in pupil_names for name in PUPIL_MICROPHONE_DEPENDS),
          "pelomi depends on %s (Depends: %s)" % (", ".join(PUPIL_MICROPHONE_DEPENDS), pupil_fields["Depends"]))
    check("pelomi (= %s)" % pupil_fields["Version"] in editor_depends,
          "pelomi-editor depends on pelomi (= %s) (Depends: %s)" % (pupil_fields["Version"], editor_fields["Depends"]))
    names = [re.split(r"[ (]", d)[0] for d in editor_depends]
    check(all(name in names for name in EDITOR_RUN_DEPENDS),
          "pelomi-editor depends on %s (Depends: %s)" % (", ".join(EDITOR_RUN_DEPENDS), editor_fields["Depends"]))


def check_contents(root, build, lessons, xpm):
    check_private(root, build, "pelomi", PUPIL_FILES)
    names = demo_files(build, lessons)
    wrong = [n for n in names if not os.path.exists(os.path.join(root, DEMO, n))
             or not same_bytes(os.path.join(build, "content", n), os.path.join(root, DEMO, n))]
    check(not wrong, "%s holds the %d pages and clips of the demo textbook as built (wrong: %s)"
          % (DEMO, len(names), wrong))

    entry = menu_entry(root, "pelomi")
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


def check_validators(root, deb):
    """One package's menu entry, metainfo and lintian."""
    for desktop in glob.glob(os.path.join(root, "usr/share/applications/*.desktop")):
        status, out = run_tool(["desktop-file-validate", desktop])
        check(status == 0 and not out, "desktop-file-validate %s: no error, no warning (%s)"
              % (os.path.basename(desktop), out or "silent"))
    metainfos = glob.glob(os.path.join(root, "usr/share/metainfo/*.xml"))
    check(len(metainfos) == 1, "one metainfo file (%s)" % metainfos)
    status, out = run_tool(["appstreamcli", "validate", "--no-net", "--pedantic", metainfos[0]])
    issues = [l for l in out.splitlines() if l[:2] in ("E:", "W:")]
    check(status == 0 and not issues, "appstreamcli validate %s: no error, no warning (%s)"
          % (os.path.basename(metainfos[0]), out))
    status, out = run_tool(["appstreamcli", "validate-tree", "--no-net", "--pedantic", root])
    issues = [l for l in out.splitlines() if l[:2] in ("E:", "W:")]
    check(status == 0 and not issues, "appstreamcli validate-tree: no error, no warning (%s)" % out)
    status, out = run_tool(["lintian", "--fail-on", "error", "--tag-display-limit", "0", "--display-info", deb])
    print(out)
    check(status == 0, "lintian reports no error in %s" % os.path.basename(deb))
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


def edit_from_menu_entry(entry, root, workdir):
    """The editor started as a desktop starts it from its menu entry: no Path, so in the home
    folder, which it opens; its windows' class is the entry's, and Ctrl+Q ends it."""
    desktop = Desktop(workdir)
    try:
        pupil = Pupil(desktop)
        home = desktop.env["HOME"]
        env = dict(desktop.env, LANG="C.UTF-8", QT_QPA_PLATFORM="xcb")
        editor = subprocess.Popen(exec_line(entry, root), cwd=home, env=env)
        desktop.procs.append(editor)
        title = ere(EDITOR_TITLE % home)
        wid = pupil.window(title, 20)
        check(True, "the editor's menu entry shows its window, on the home folder")
        wm_class = pupil.x("xprop", "-id", wid, "WM_CLASS") or ""
        check(wm_class.endswith('"%s"' % entry_value(entry, "StartupWMClass")),
              "the editor's class is its entry's StartupWMClass (%s)" % wm_class)
        pupil.key(title, "ctrl+q")
        editor.wait(15)
        check(editor.returncode == 0, "Ctrl+Q ends the editor with status 0")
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


def unpack(debs, root):
    for deb in debs:
        subprocess.run(["dpkg-deb", "-x", deb, root], check=True)
    return root


def run(deb, editor_deb, build, lessons, xpm):
    workdir = tempfile.mkdtemp(prefix="pelomi-package-")
    try:
        pupil_root = unpack([deb], os.path.join(workdir, "pupil"))
        editor_root = unpack([editor_deb], os.path.join(workdir, "editor"))
        check_split(pupil_root, editor_root, (deb, editor_deb))
        entry = check_contents(pupil_root, build, lessons, xpm)
        pack_type = check_pack_type(pupil_root, entry)
        check_private(editor_root, build, "pelomi-editor", EDITOR_FILES)
        editor_entry = menu_entry(editor_root, "pelomi-editor")
        check_validators(pupil_root, deb)
        check_validators(editor_root, editor_deb)

        # Both installed: their entries as the desktop finds them in one tree.
        root = unpack([deb, editor_deb], os.path.join(workdir, "root"))
        entry, editor_entry = entry.replace(pupil_root, root), editor_entry.replace(editor_root, root)
        play_from_menu_entry(entry, root, workdir)
        edit_from_menu_entry(editor_entry, root, tempfile.mkdtemp(dir=workdir))
        open_pack_from_desktop(entry, root, workdir, pack_type)
    finally:
        shutil.rmtree(workdir, ignore_errors=True)

if __name__ == "__main__":
    run_test(run, deb="the pupil's package, pelomi", editor_deb="the editor's package, pelomi-editor",
             build="the build tree the packages were made from",
             lessons="the demo textbook's sources (lessons.txt)", icon="the program's own icon (pelomi.xpm)")
