#!/usr/bin/env python3
"""A page as a teacher makes it from the publisher's files and a pupil uses it:
`pelomi-editor --import` makes lesson page 3B第二单元第1页 from the test book's
PDF and its recording, in a copy of the demo textbook, over the page the demo
had there; then the real program starts there,
the pupil chooses the page and clicks sentences, and each click is heard as the
sentence printed under it: the sound at the sink follows the loudness of that
sentence's clip, and not of any other."""
import os
import re
import shutil
import subprocess
import tempfile

from harness import Desktop, Pupil, check, run_test
from sentences import check_heard, clip_envelopes, open_entry_4, quit_program

SPOT = re.compile(r"^spot (\d+),(\d+),(\d+),(\d+) (\S+) (.+)$")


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
        spots = [SPOT.match(line).groups() for line in made.stdout.splitlines() if line.startswith("spot ")]
        check(len(spots) >= 10, "the page has its sentences as hotspots: %d" % len(spots))
        clips = clip_envelopes(folder, [clip for *_, clip, _ in spots], workdir)

        desktop = Desktop(workdir)
        pupil = Pupil(desktop)
        app = open_entry_4(desktop, pupil, program, folder)
        for k in (0, len(spots) // 2, len(spots) - 1):
            *box, clip, text = spots[k]
            check_heard(desktop, pupil, [int(v) for v in box], clip, clips, repr(text))
        quit_program(pupil, app)
    finally:
        if desktop:
            desktop.close()
        shutil.rmtree(workdir, ignore_errors=True)


if __name__ == "__main__":
    run_test(run, program=None, editor="the content editor", book="folder of the test book and its track",
             content="folder of the demo content")
