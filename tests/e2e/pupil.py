#!/usr/bin/env python3
"""Plays the program as a pupil would, on a virtual display with its own sound
server, through real mouse clicks and keys only, and checks what the pupil
sees (screen pixels, windows) and hears (a recording of the sound output).

The clips are tones at distinct pitches, so the recording shows which clip
sounds when, and that a clip stops when the next one starts.
"""
import os
import shutil
import signal
import subprocess
import tempfile
import time

from harness import (RIGHT_ANSWER, SKY, TONES, Desktop, Failure, Pupil, alive, check, near,
                     page_difference, picture_pixels, player_of, prepare_content, process_tree,
                     run_test, wait_for)


def ends_with_a_killed_program(program, folder, env, pupil):
    """The player, once started, ends with the program even when that is killed."""
    app = subprocess.Popen([program], cwd=folder, env=env)
    try:
        pupil.window("Pelomi", 20)
        pupil.click("Pelomi", 808 + 80, 408 + 36)
        pupil.window("边学边玩")
        wait_for(lambda: player_of(app), 10, "the player to start")
        time.sleep(3)  # the player starts the web engine's processes
        tree = process_tree(app.pid)
        check(len(tree) > 2, "the game screen starts the player, which starts the web engine")
        app.kill()
        app.wait()
        wait_for(lambda: not any(alive(pid) for pid in tree), 10, "the player's processes to end")
        check(True, "killing the program ends the player too")
    finally:
        if app.poll() is None:
            app.kill()


def run(program, content):
    workdir = tempfile.mkdtemp(prefix="pelomi-e2e-")
    desktop = Desktop(workdir)
    app = None
    try:
        folder = prepare_content(content, workdir)
        pupil = Pupil(desktop)
        rec = desktop.recorder
        env = dict(desktop.env, LANG="C.UTF-8")  # the program chooses xcb itself
        app = subprocess.Popen([program], cwd=folder, env=env)
        desktop.procs.append(app)

        menu = pupil.window("Pelomi", 20)
        wait_for(lambda: pupil.outer_geometry(pupil.window("Pelomi"))[2:] == (1006, 715), 10,
                 "the menu to reach its outer size")
        outer = pupil.outer_geometry(menu)
        check(outer == (10, 22, 1006, 715), "the menu's outer frame is 1006x715 at (10,22) (seen: %s)" % (outer,))

        # Word learning.
        pupil.click("Pelomi", 808 + 80, 128 + 36)
        words = pupil.window("单词学习")
        wait_for(lambda: pupil.outer_geometry(pupil.window("单词学习"))[2:] == (1006, 715), 10,
                 "the word screen to reach its outer size")
        check(pupil.outer_geometry(words)[:2] == (8, 15), "单词学习 opens its screen at (8,15)")
        page = picture_pixels(os.path.join(folder, "word-1.JPG"))
        check(page_difference(pupil, "单词学习", (16, 24), page) > 20, "the start picture is not the unit page")
        pupil.click("单词学习", 808 + 40, 40 + 16)       # into the selector
        pupil.key("单词学习", "Down")                    # picks the first entry, 第1单元
        wait_for(lambda: page_difference(pupil, "单词学习", (16, 24), page) < 6, 10, "the unit page to show")
        check(True, "choosing 第1单元 shows word-1.JPG in the page area")

        latencies = []
        first = pupil.click("单词学习", 104 + 30, 344 + 12)          # Image2: word-1-1 (500 Hz)
        on1 = rec.onset(TONES["word-1-1.mp3"], first)
        check(on1 is not None, "clicking Image2 sounds word-1-1.mp3")
        latencies.append(on1 - first)
        time.sleep(0.8)
        second = pupil.click("单词学习", 256 + 28, 496 + 16)         # Image7: word-1-5 (1000 Hz)
        on2 = rec.onset(TONES["word-1-5.mp3"], second)
        check(on2 is not None, "clicking Image7 sounds word-1-5.mp3")
        latencies.append(on2 - second)
        check(rec.sounding(500, second - 0.2), "word-1-1.mp3 was still sounding before the second click")
        check(not rec.sounding(500, on2 + 0.1) and not rec.sounding(500, on2 + 0.5),
              "the second click cut word-1-1.mp3 off")
        time.sleep(3.2)

        # A missing picture is reported, and the program carries on.
        os.rename(os.path.join(folder, "word-1.JPG"), os.path.join(folder, "word-1.moved"))
        pupil.key("单词学习", "Down", "Up")   # 第2单元 (no page), then 第1单元 again
        wait_for(lambda: len(pupil.windows("Pelomi")) == 2, 10, "the error box")
        boxes = [w for w in pupil.windows("Pelomi") if pupil.outer_geometry(w)[2:] != (1006, 715)]
        check(len(boxes) == 1, "a missing page picture brings the error box")
        pupil.x("xdotool", "windowfocus", "--sync", boxes[0], "key", "Return")
        wait_for(lambda: len(pupil.windows("Pelomi")) == 1, 10, "the error box to close")
        check(page_difference(pupil, "单词学习", (16, 24), page) < 6, "after OK the unit page is still shown")
        again = pupil.click("单词学习", 104 + 30, 344 + 12)
        on3 = rec.onset(TONES["word-1-1.mp3"], again)
        check(on3 is not None, "after the error box the hotspots still play")
        latencies.append(on3 - again)
        os.rename(os.path.join(folder, "word-1.moved"), os.path.join(folder, "word-1.JPG"))

        # Return: the menu comes to the front, the clip plays on.
        back = pupil.click("单词学习", 840 + 50, 552 + 30)
        wait_for(lambda: not pupil.windows("单词学习"), 10, "the word screen to hide")
        wait_for(lambda: pupil.active_window() == int(pupil.window("Pelomi")), 10, "the menu to be in front")
        check(True, "返回 hides the word screen and brings the menu to the front")
        check(rec.sounding(500, back + 0.5), "the word clip plays on after 返回")

        # Text point-reading, while the word clip still sounds.
        pupil.click("Pelomi", 808 + 80, 264 + 36)
        pupil.window("课文点读")
        lesson = picture_pixels(os.path.join(folder, "1-3.JPG"))
        pupil.click("课文点读", 784 + 40, 48 + 14)
        pupil.key("课文点读", "Down", "Down", "Down")  # 3B第一单元第3页
        wait_for(lambda: page_difference(pupil, "课文点读", (16, 24), lesson) < 6, 10, "page 1-3 to show")
        check(True, "choosing 3B第一单元第3页 shows 1-3.JPG")
        spots = [(176 + 100, 136 + 20, "1-3-1.mp3"), (480 + 60, 336 + 20, "1-3-2.mp3"), (336 + 60, 424 + 20, "1-3-3.mp3")]
        previous = None
        for x, y, clip in spots:
            at = pupil.click("课文点读", x, y)
            onset = rec.onset(TONES[clip], at)
            check(onset is not None, "the lesson hotspot plays " + clip)
            latencies.append(onset - at)
            if previous:
                check(not rec.sounding(TONES[previous], onset + 0.1), clip + " cut " + previous + " off")
            else:
                check(rec.sounding(500, onset + 0.1), "the word clip keeps sounding beside the lesson clip")
            previous = clip
            time.sleep(0.5)
        pupil.click("课文点读", 824 + 60, 512 + 28)
        wait_for(lambda: not pupil.windows("课文点读"), 10, "the text screen to hide")

        # Games: the demo game plays in the screen's Flash player.
        game_title = "边学边玩"
        pupil.click("Pelomi", 808 + 80, 408 + 36)
        pupil.window(game_title)
        time.sleep(3)  # the pupil looks at the buttons; the player warms up meanwhile

        def stage(shot, x, y, origin=None):
            ox, oy = origin or pupil.client_origin(pupil.window(game_title))
            return pupil.pixel(shot, ox + 40 + x, oy + 16 + y)

        def region(shot, left, top, right, bottom):
            origin = pupil.client_origin(pupil.window(game_title))
            return b"".join(stage(shot, x, y, origin) for y in range(top, bottom, 2) for x in range(left, right, 2))

        check(not near(stage(pupil.screenshot(), 5, 5), SKY), "the player is empty before 游戏一")
        started = pupil.click(game_title, 864 + 60, 72 + 24)
        wait_for(lambda: near(stage(pupil.screenshot(), 5, 5), SKY), 15, "the game's first frame")
        first_frame = time.monotonic() - started
        check(True, "游戏一 shows the game in the player (first frame seen after %.2f s)" % first_frame)
        one = pupil.screenshot()
        time.sleep(0.5)
        two = pupil.screenshot()
        check(region(one, 0, 60, 721, 240) != region(two, 0, 60, 721, 240), "the game's frames change over time")
        score_0 = region(two, 550, 25, 690, 60)

        pupil.click(game_title, 40 + 360, 16 + 525)  # the middle word, right on a fresh start
        wait_for(lambda: near(stage(pupil.screenshot(), 360, 490), RIGHT_ANSWER), 5, "the game to react")
        score_1 = region(pupil.screenshot(), 550, 25, 690, 60)
        check(score_1 != score_0, "a click inside the player reaches the game (its score changes)")

        for button_top in (152, 240, 320, 400):  # 游戏二 to 游戏五
            pupil.click(game_title, 864 + 60, button_top + 24)
        time.sleep(1)
        check(region(pupil.screenshot(), 550, 25, 690, 60) == score_1, "游戏二 to 游戏五 change nothing")

        pupil.click(game_title, 864 + 60, 496 + 24)  # 返回
        wait_for(lambda: not pupil.windows(game_title), 10, "the game screen to hide")
        time.sleep(1)
        pupil.click("Pelomi", 808 + 80, 408 + 36)
        pupil.window(game_title)
        time.sleep(1)
        check(region(pupil.screenshot(), 550, 25, 690, 60) == score_1,
              "back on the game screen, the same game goes on (not a fresh start)")
        pupil.click(game_title, 864 + 60, 72 + 24)
        wait_for(lambda: region(pupil.screenshot(), 550, 25, 690, 60) == score_0, 15, "the game to start afresh")
        check(True, "游戏一 again starts the game afresh")

        # The player fails mid-game: the program carries on without it.
        def message_shown():
            shot = pupil.screenshot()
            white = near(stage(shot, 5, 5), (0xFF, 0xFF, 0xFF), 2)
            text = any(sum(stage(shot, x, 300)) < 200 for x in range(100, 620, 2))
            return white and text

        player = player_of(app)
        player_tree = process_tree(player)
        os.kill(player, signal.SIGKILL)
        wait_for(message_shown, 45, "the control's message in the game area")
        check(True, "when the player is killed mid-game, the game area shows the control's message")
        wait_for(lambda: not any(alive(pid) for pid in player_tree), 10, "the killed player's processes to end")
        check(True, "nothing of the killed player runs on")
        pupil.click(game_title, 864 + 60, 496 + 24)  # 返回
        wait_for(lambda: not pupil.windows(game_title), 10, "the game screen to hide")
        pupil.click("Pelomi", 808 + 80, 128 + 36)
        at = pupil.click("单词学习", 104 + 30, 344 + 12)
        check(rec.onset(TONES["word-1-1.mp3"], at) is not None, "the word screen still plays its clips")
        pupil.click("单词学习", 840 + 50, 552 + 30)
        wait_for(lambda: not pupil.windows("单词学习"), 10, "the word screen to hide")
        pupil.click("Pelomi", 808 + 80, 408 + 36)
        pupil.window(game_title)
        pupil.click(game_title, 864 + 60, 72 + 24)
        wait_for(lambda: near(stage(pupil.screenshot(), 5, 5), SKY), 30, "the game's first frame in a fresh player")
        check(player_of(app) not in (None, player), "游戏一 then starts a fresh player, which shows the game")
        pupil.click(game_title, 864 + 60, 496 + 24)
        wait_for(lambda: not pupil.windows(game_title), 10, "the game screen to hide")
        player_tree = process_tree(player_of(app))

        # Quit.
        pupil.click("Pelomi", 808 + 80, 536 + 36)
        try:
            app.wait(10)
        except subprocess.TimeoutExpired:
            raise Failure("退出程序 did not end the program")
        check(app.returncode == 0, "退出程序 ends the program")
        wait_for(lambda: not any(alive(pid) for pid in player_tree), 10, "the player's processes to end")
        check(True, "the player ends with the program")
        ends_with_a_killed_program(program, folder, env, pupil)
        latencies.sort()
        print("游戏一 to the game's first frame on screen: %.2f s (screenshots take about 0.1 s each)" % first_frame)
        print("click to sound at the sink: median %.0f ms, min %.0f ms, max %.0f ms over %d clicks"
              % (1000 * latencies[len(latencies) // 2], 1000 * latencies[0], 1000 * latencies[-1], len(latencies)))
    finally:
        if app and app.poll() is None:
            app.send_signal(signal.SIGTERM)
        desktop.close()
        shutil.rmtree(workdir, ignore_errors=True)


if __name__ == "__main__":
    run_test(run, program=None, content="folder of the demo content (pages)")
