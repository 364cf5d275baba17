"""A textbook of 200 pages with ten clips each (about 150 MB) opened as a
folder and as a pack, side by side in one run, against the pack's goals:

- start to menu painted (startup_bench, folder and pack alternately):
  pack / folder at most 1.05x;
- click to sound at a null sink (click_latency's session), median: within
  1 ms of the folder's;
- resident memory after paging through the textbook's pages on both reading
  screens (51 entries: 46 from its content file, 5 built in): at most 5 MB
  above the folder's, and no more for this pack than for a pack of only the
  46 pages it places (under a quarter of its size).

The pack is made with pelomi-editor --pack (its time is printed too), and
pack_read_bench compares the reads themselves. All programs start from a
folder that holds no textbook, with the textbook named on the command line.

    python3 -m bench.pack_bench --program build/pelomi --editor build/pelomi-editor --content build/content \\
        --startup build/bench/startup_bench --reads build/bench/pack_read_bench [--rounds 3] [--work DIR]

--work keeps the textbook made there between runs.
"""
import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

from bench.click_latency import click_latencies
from tests.e2e.harness import Desktop, Pupil, make_tone, page_difference, picture_pixels, prepare_content, wait_for

PAGES = 200
CLIPS = 10
BASES = 8
WORD_ENTRIES = 11     # the word screen's selector: 第1单元 (built in) and ten from the content file
LESSON_ENTRIES = 40   # the lesson screen's: four built in, 36 from the content file
PLACED = WORD_ENTRIES - 1 + LESSON_ENTRIES - 4
MENU = "Pelomi"
WORDS = "单词学习"
LESSONS = "课文点读"


def page_name(n):
    return "p-%03d.JPG" % n


def clip_name(n, k):
    return "p-%03d-%d.mp3" % (n, k)


def content_file(placed):
    """Pages 1-10 on the word screen's entries 1-10, pages 11-46 on the lesson screen's 4-39."""
    lines = ["pelomi-content 1"]
    entries = [("word", e) for e in range(1, WORD_ENTRIES)] + [("lesson", e) for e in range(4, LESSON_ENTRIES)]
    for n, (screen, entry) in enumerate(entries[:placed], start=1):
        lines.append("page %s %d %s" % (screen, entry, page_name(n)))
        for k in range(CLIPS):
            lines.append("spot %d,%d,120,40 %s" % (20 + (k % 5) * 140, 40 + (k // 5) * 200, clip_name(n, k + 1)))
    return "\n".join(lines) + "\n"


def make_textbook(content, work, pages, placed):
    """The demo's unit 1 (pages and tone clips) with `pages` more pages, `placed` of them in its content file."""
    folder = os.path.join(work, "%d-pages" % pages)
    if os.path.exists(os.path.join(folder, "pelomi-content.txt")):
        return folder
    made = prepare_content(content, os.path.join(work, "unit1-%d" % pages))
    shutil.move(made, folder)
    bases = os.path.join(work, "bases")
    os.makedirs(bases, exist_ok=True)
    for b in range(BASES):
        picture = os.path.join(bases, "%d.JPG" % b)
        if not os.path.exists(picture):
            subprocess.run(["convert", "-size", "800x1133", "-seed", str(b + 1), "xc:gray", "+noise", "Random",
                            "-blur", "0x0.7", "-quality", "90", picture], check=True)
    for k in range(CLIPS):
        clip = os.path.join(bases, "%d.mp3" % k)
        if not os.path.exists(clip):
            make_tone(clip, 400 + 60 * k, 2)
    for n in range(1, pages + 1):
        shutil.copy(os.path.join(bases, "%d.JPG" % (n % BASES)), os.path.join(folder, page_name(n)))
        for k in range(1, CLIPS + 1):
            shutil.copy(os.path.join(bases, "%d.mp3" % (k - 1)), os.path.join(folder, clip_name(n, k)))
    with open(os.path.join(folder, "pelomi-content.txt"), "w") as f:
        f.write(content_file(placed))
    return folder


def make_pack(editor, folder):
    pack = folder + ".pelomi"
    if not os.path.exists(pack):
        start = time.monotonic()
        subprocess.run([editor, "--pack", folder, pack], check=True)
        print("packed %s: %.0f MB in %.1f s" % (os.path.basename(pack), os.path.getsize(pack) / 2**20,
                                                 time.monotonic() - start))
    return pack


def resident_kib(pid):
    with open("/proc/%d/status" % pid) as f:
        return int(next(line.split()[1] for line in f if line.startswith("VmRSS:")))


def page_through(pupil, screen, selector, pages):
    """Chooses each entry of the screen's selector in turn, waiting for its page (a picture file) to show.
    The selector is clicked before each key, so that the key goes there even if the focus has moved."""
    for page in pages:
        pupil.click(screen, *selector)
        pupil.key(screen, "Down")
        shown = picture_pixels(page)
        wait_for(lambda: page_difference(pupil, screen, (16, 24), shown) < 6, 10, os.path.basename(page))


def memory_after_paging(desktop, program, textbook, folder, cwd):
    """The program's resident memory (kB) once every entry of both reading screens has shown its page."""
    pupil = Pupil(desktop)
    app = subprocess.Popen([program, textbook], cwd=cwd, env=dict(desktop.env, LANG="C.UTF-8"))
    placed = [os.path.join(folder, page_name(n)) for n in range(1, PLACED + 1)]
    words = [os.path.join(folder, "word-1.JPG")] + placed[:WORD_ENTRIES - 1]
    lessons = [os.path.join(folder, "1-%d.JPG" % n) for n in range(1, 5)] + placed[WORD_ENTRIES - 1:]
    try:
        pupil.window(MENU, 20)
        pupil.click(MENU, 808 + 80, 128 + 36)
        pupil.window(WORDS)
        page_through(pupil, WORDS, (808 + 40, 40 + 16), words)
        pupil.click(WORDS, 840 + 50, 552 + 30)  # 返回
        wait_for(lambda: not pupil.windows(WORDS), 10, "the word screen to hide")
        pupil.click(MENU, 808 + 80, 264 + 36)
        pupil.window(LESSONS)
        page_through(pupil, LESSONS, (784 + 40, 48 + 14), lessons)
        time.sleep(1)
        return resident_kib(app.pid)
    finally:
        app.terminate()
        app.wait(10)


def startup(startup_bench, program, folder, pack, runs):
    """Medians of start to menu painted, pack (A) and folder (B), and of each pair's ratio."""
    out = subprocess.run([startup_bench, str(runs), program, pack, "--", program, folder],
                         capture_output=True, text=True, check=True).stdout
    print(out, end="")
    med = re.search(r"^med\s+(\S+)\s+(\S+)\s+(\S+)x", out, re.MULTILINE)
    return float(med.group(1)), float(med.group(2)), float(med.group(3))


def main():
    parser = argparse.ArgumentParser()
    for name in ("program", "editor", "content", "startup", "reads"):
        parser.add_argument("--" + name, required=True)
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--work")
    args = parser.parse_args()
    program = os.path.abspath(args.program)
    work = os.path.abspath(args.work) if args.work else tempfile.mkdtemp(prefix="pelomi-pack-bench-")
    os.makedirs(work, exist_ok=True)
    elsewhere = os.path.join(work, "elsewhere")
    os.makedirs(elsewhere, exist_ok=True)
    folder = make_textbook(os.path.abspath(args.content), work, PAGES, PLACED)
    small = make_textbook(os.path.abspath(args.content), work, PLACED, PLACED)
    pack, small_pack = make_pack(args.editor, folder), make_pack(args.editor, small)

    print("\n== reads through the whole-file reader")
    subprocess.run([args.reads, folder, pack, "--benchmark_min_time=0.5"], check=True)

    print("\n== start to menu painted: A pack, B folder")
    pack_ms, folder_ms, ratio = startup(args.startup, program, folder, pack, 4 * args.rounds + 3)

    desktop = Desktop(tempfile.mkdtemp(dir=work))
    try:
        clicks = {"folder": [], "pack": []}
        memory = {"folder": [], "pack": [], "small pack": []}
        page = os.path.join(folder, "word-1.JPG")
        for r in range(args.rounds):
            # Each goes first in every other round, so that what drifts over a
            # session of the desktop falls on both alike.
            sessions = (("folder", folder), ("pack", pack))
            for name, textbook in sessions if r % 2 == 0 else reversed(sessions):
                clicks[name] += click_latencies(desktop, [program, textbook], elsewhere, page)[1:]
            for name, textbook in (("folder", folder), ("pack", pack), ("small pack", small_pack)):
                memory[name].append(memory_after_paging(desktop, program, textbook, folder, elsewhere))
            print("round %d: RSS after paging (MB) %s" % (r + 1, ", ".join(
                "%s %.1f" % (name, kib[-1] / 1024) for name, kib in memory.items())))
    finally:
        desktop.close()

    click = {name: statistics.median(values) for name, values in clicks.items()}
    rss = {name: statistics.median(values) / 1024 for name, values in memory.items()}
    print("\n== goals (medians)")
    print("start to menu painted: folder %.0f ms, pack %.0f ms: %.3fx (goal <= 1.05x)" % (folder_ms, pack_ms, ratio))
    print("click to sound over %d clicks each: folder %.1f ms, pack %.1f ms: %+.1f ms (goal within 1 ms)"
          % (len(clicks["pack"]), click["folder"], click["pack"], click["pack"] - click["folder"]))
    print("RSS after paging %d entries: folder %.1f MB, pack %.1f MB (%+.1f MB; goal <= +5), "
          "pack of its %d placed pages only %.1f MB (%+.1f MB)"
          % (WORD_ENTRIES + LESSON_ENTRIES, rss["folder"], rss["pack"], rss["pack"] - rss["folder"], PLACED,
             rss["small pack"], rss["pack"] - rss["small pack"]))
    if not args.work:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
