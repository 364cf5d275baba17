#!/usr/bin/env python3
"""A teacher's whole session in the editor's window, then the page in the
pupil's program: editor_session imports the ten-sentence page of the test
book with its recording over 3B第二单元第1页 in a copy of the demo textbook,
moves the one divider that cuts a sentence's start, and saves, in no more than
15 user inputs. Then the real program starts there, the pupil chooses the page
and clicks the sentence after the moved divider and another one; each is heard
as its own clip, and not as any other."""
import os
import shutil
import tempfile

from harness import Desktop, Pupil, check, editor_session, run_test
from sentences import check_heard, clip_envelopes, open_entry_4, quit_program

MOST_ACTIONS = 15


def run(program, session, book, content):
    workdir = tempfile.mkdtemp(prefix="pelomi-session-")
    desktop = None
    try:
        folder = os.path.join(workdir, "textbook")
        shutil.copytree(content, folder)
        desktop = Desktop(workdir)
        done = editor_session(desktop, session, book, folder)
        if done.count is None or done.count > MOST_ACTIONS:
            print("\n".join("action " + action for action in done.actions))
        check(done.count is not None and done.count <= MOST_ACTIONS,
              "the page is imported, fixed and saved in %s user inputs (at most %d)" % (done.count, MOST_ACTIONS))
        check(len(done.spots) == 10, "the saved page has its ten sentences as hotspots: %d" % len(done.spots))
        clips = clip_envelopes(folder, [clip for _, clip in done.spots], workdir)
        fixed = next((box for box, clip in done.spots if clip == done.fixed), None)
        check(fixed is not None, "the fixed clip %s is a hotspot's" % done.fixed)
        other_box, other = next((box, clip) for box, clip in reversed(done.spots) if clip != done.fixed)

        pupil = Pupil(desktop)
        app = open_entry_4(desktop, pupil, program, folder)
        check_heard(desktop, pupil, fixed, done.fixed, clips, "the sentence after the moved divider")
        check_heard(desktop, pupil, other_box, other, clips, "another sentence")
        quit_program(pupil, app)
    finally:
        if desktop:
            desktop.close()
        shutil.rmtree(workdir, ignore_errors=True)


if __name__ == "__main__":
    run_test(run, program="the pupil's program", session="editor_session, which drives the editor's window",
             book="folder of the test book and its tracks", content="folder of the demo content")
