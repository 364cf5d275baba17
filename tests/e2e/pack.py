#!/usr/bin/env python3
"""A textbook pack as a family gets one from a teacher: made from a folder
with `pelomi-editor --pack`, opened with `pelomi FILE.pelomi` from another
folder, its page shown and its clips heard straight from the pack. A pack that
cannot be opened ends the program with status 2 and one line naming it; a bad
file in a good pack brings its error box when it is used, naming the pack and
the file, and the program carries on. Nothing is written beside the pack or
where the program runs."""
import os
import shutil
import subprocess
import tempfile
import zipfile

from folder import check_refusal, without_display
from hostile import IMAGE2, IMAGE7, WORDS, ReadableDesktop, Session, open_word_page, quit_program, stop
from harness import check, prepare_content, run_test, wait_for

LINK_MODE = 0o120777


def with_link(pack, bad_pack, name):
    """A copy of the pack in which the file `name` is a symbolic link."""
    with zipfile.ZipFile(pack) as good, zipfile.ZipFile(bad_pack, "w") as bad:
        for info in good.infolist():
            if info.filename != name:
                bad.writestr(info, good.read(info))
                continue
            link = zipfile.ZipInfo(name)
            link.create_system = 3
            link.external_attr = LINK_MODE << 16
            bad.writestr(link, "/etc/passwd")


def listing(*folders):
    return {folder: sorted(os.listdir(folder)) for folder in folders}


def run(program, editor, content):
    workdir = tempfile.mkdtemp(prefix="pelomi-pack-")
    desktop = None
    session = None
    try:
        pages = prepare_content(content, workdir)
        # 第2单元 comes from the pack's own content file: unit 1's picture, with
        # Image2 playing another clip than on unit 1.
        with open(os.path.join(pages, "pelomi-content.txt"), "w") as f:
            f.write("pelomi-content 1\npage word 1 word-1.JPG\nspot 88,320,65,25 word-1-5.mp3\n")
        packs = os.path.join(workdir, "packs")
        elsewhere = os.path.join(workdir, "elsewhere")
        os.makedirs(packs)
        os.makedirs(elsewhere)
        pack = os.path.join(packs, "课本 3B.pelomi")
        made = subprocess.run([editor, "--pack", pages, pack], capture_output=True, text=True, timeout=60)
        check(made.returncode == 0 and not made.stderr, "pelomi-editor --pack makes the pack (%r)" % made.stderr)

        cut = os.path.join(packs, "cut.pelomi")
        with open(pack, "rb") as f, open(cut, "wb") as half:
            half.write(f.read()[:os.path.getsize(pack) // 2])
        for bad, how in [(os.path.join(packs, "missing.pelomi"), "a missing pack"), (cut, "a pack cut in half")]:
            result = without_display(program, bad)
            check_refusal(result.returncode, result.stderr, bad, how + ", no display")
        os.remove(cut)

        bad_pack = os.path.join(packs, "link.pelomi")
        with_link(pack, bad_pack, "word-1-5.mp3")
        before = listing(packs, elsewhere)

        desktop = ReadableDesktop(workdir)
        for opened in (pack, bad_pack):
            session = Session(desktop, program, pages, [opened], cwd=elsewhere)
            open_word_page(session)
            check(True, "started elsewhere on %s, 第1单元 shows its page and Image2 plays its clip"
                  % os.path.basename(opened))
            if opened == bad_pack:
                session.pupil.click(WORDS, *IMAGE7)
                text = session.error_box("a clip that is a link in the pack")
                check(text == 'Cannot open clip "%s/word-1-5.mp3". It is a symbolic link; a pack holds files only.'
                      % bad_pack, "its message names the pack and the file: %r" % text)
                check(session.plays(IMAGE2, "word-1-1.mp3"), "the program carries on: Image2 plays")
            else:
                check(session.plays(IMAGE7, "word-1-5.mp3"), "Image7 plays its clip from the pack")
                session.pupil.key(WORDS, "Down")
                wait_for(lambda: session.plays(IMAGE2, "word-1-5.mp3"), 10,
                         "第2单元's Image2 to play the clip the pack's content file gives it")
                check(True, "第2单元 is read from the pack's own content file")
            session.pupil.click(WORDS, 840 + 50, 552 + 30)  # 返回
            wait_for(lambda: not session.pupil.windows(WORDS), 10, "the word screen to hide")
            quit_program(session)
        check(listing(packs, elsewhere) == before, "nothing was written beside the packs or where the program ran")
    finally:
        if session:
            stop(session.app)
        if desktop:
            desktop.close()
        shutil.rmtree(workdir, ignore_errors=True)


if __name__ == "__main__":
    run_test(run, program=None, editor="the content editor", content="folder of the demo content (pages)")
