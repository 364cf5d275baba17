"""What the end-to-end tests and the benchmarks that drive the real program
share: the desktop (Xvfb with openbox) and its sound (a private PulseAudio with
a null sink, recorded), the pupil who looks at the screen and uses the mouse
and keyboard through xdotool, the demo content's pages with tone clips, a
teacher's session in the editor (editor_session), and a test's command line
(run_test).

The e2e scripts beside it import it as `harness`; the benchmarks, run from the
source root as modules (python3 -m bench.NAME), as `tests.e2e.harness`.
"""
import argparse
import math
import os
import random
import shutil
import struct
import subprocess
import sys
import threading
import time

RATE = 16000          # recording sample rate
WINDOW = RATE // 50   # 20 ms analysis windows

# Pitch of each tone clip prepare_content makes (Hz).
TONES = {
    "word-1-1.mp3": 500, "word-1-5.mp3": 1000,
    "1-3-1.mp3": 700, "1-3-2.mp3": 1300, "1-3-3.mp3": 1600,
}


# Colours the demo game draws.
SKY = (0xDF, 0xF3, 0xFF)
RIGHT_ANSWER = (0x66, 0xCC, 0x66)


# The editor's window, on a folder.
EDITOR_TITLE = "Pelomi 内容编辑器 (Content editor) - %s"


def ere(text):
    """text as a POSIX extended regular expression matching it literally (window titles are searched by one)."""
    return "".join("\\" + c if c in ".[]()*+?{}|^$\\" else c for c in text)


def near(pixel, colour, tolerance=6):
    return all(abs(a - b) <= tolerance for a, b in zip(pixel, colour))


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)
    print("ok:", message, flush=True)


class Desktop:
    """Xvfb + openbox + a private PulseAudio with a null sink, recorded. With
    `microphone`, the server's default input is a microphone (a Room) that
    hears a quiet room and, on `say`, the pupil; the recording does not."""

    def __init__(self, workdir, microphone=False):
        self.dir = workdir
        self.microphone = microphone
        self.procs = []
        self.env = dict(os.environ)
        for var in ("WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "SESSION_MANAGER"):
            self.env.pop(var, None)
        self._start_x()
        self._start_wm()
        self._start_sound()

    def _spawn(self, args, **kw):
        proc = subprocess.Popen(args, env=self.env, **kw)
        self.procs.append(proc)
        return proc

    def _start_x(self):
        read, write = os.pipe()
        self._spawn(["Xvfb", "-displayfd", str(write), "-noreset", "-nolisten", "tcp",
                     "-screen", "0", "1280x800x24"], pass_fds=(write,),
                    stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as f:
            number = f.readline().strip()
        if not number:
            raise Failure("Xvfb did not start")
        self.env["DISPLAY"] = ":" + number

    def _start_wm(self):
        ready = os.path.join(self.dir, "wm-ready")
        self._spawn(["openbox", "--sm-disable", "--startup", "touch " + ready],
                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_for(lambda: os.path.exists(ready), 20, "the window manager to start")
        time.sleep(0.3)

    def _start_sound(self):
        pulse = os.path.join(self.dir, "pulse")
        os.makedirs(pulse, mode=0o700)
        self.env.update(XDG_RUNTIME_DIR=pulse, HOME=pulse, PULSE_SERVER="unix:" + pulse + "/native")
        modules = ["module-null-sink sink_name=pupil"]
        if self.microphone:
            # Not a remap of a null sink's monitor: that gives no sound until
            # something starts playing, where a microphone always hears the room.
            fifo = os.path.join(pulse, "microphone")  # the server makes it
            modules.append("module-pipe-source source_name=microphone file=%s format=s16le rate=%d channels=1"
                           % (fifo, Room.RATE))
        modules.append("module-native-protocol-unix socket=%s/native auth-anonymous=1" % pulse)
        self._spawn(["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1",
                     "--use-pid-file=no", "--disable-shm=yes"] + [a for m in modules for a in ("-L", m)],
                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_for(lambda: subprocess.run(["pactl", "info"], env=self.env, capture_output=True).returncode == 0,
                 20, "the sound server to start")
        # Before anything records: a new default moves the streams there are.
        if self.microphone:
            for command in (["set-default-sink", "pupil"], ["set-default-source", "microphone"]):
                subprocess.run(["pactl"] + command, env=self.env, check=True, capture_output=True)
            self.room = Room(fifo)
        self.recorder = Recorder(self)

    def say(self, path):
        """The pupil says the sound file at PATH into the microphone; returns once said."""
        self.room.say(path)

    def close(self):
        if self.microphone:
            self.room.close()
        for proc in reversed(self.procs):
            if proc.poll() is None:
                proc.terminate()
                try:
                    proc.wait(5)
                except subprocess.TimeoutExpired:
                    proc.kill()


class Room:
    """What the microphone hears, fed to the sound server's pipe source in real
    time: a room's faint noise, and what the pupil says over it. Sound nobody
    reads in time is lost, as a real microphone's is."""

    RATE = 44100
    NOISE = 30        # the room's noise, its standard deviation in 16-bit steps (-61 dB)
    TICK = 0.01

    def __init__(self, fifo):
        self.fd = os.open(fifo, os.O_WRONLY | os.O_NONBLOCK)
        # A second of noise, heard over and over.
        self.noise = [int(random.gauss(0, self.NOISE)) for _ in range(self.RATE)]
        self.voice = []        # samples still to say
        self.said = threading.Event()
        self.lock = threading.Lock()
        self.stopping = threading.Event()
        self.thread = threading.Thread(target=self._feed, daemon=True)
        self.thread.start()

    def say(self, path):
        raw = subprocess.run(["sox", path, "-t", "raw", "-r", str(self.RATE), "-c", "1", "-b", "16",
                              "-e", "signed-integer", "-"], check=True, capture_output=True).stdout
        with self.lock:
            self.said.clear()
            self.voice = list(struct.unpack("<%dh" % (len(raw) // 2), raw))
        self.said.wait(len(raw) / 2 / self.RATE + 5)

    def _samples(self, first, count):
        with self.lock:
            voice, self.voice = self.voice[:count], self.voice[count:]
            if voice and not self.voice:
                self.said.set()
        voice += [0] * (count - len(voice))
        noise = [self.noise[(first + i) % self.RATE] for i in range(count)]
        return [max(-32768, min(32767, v + n)) for v, n in zip(voice, noise)]

    def _feed(self):
        start, written = time.monotonic(), 0
        while not self.stopping.wait(self.TICK):
            due = int((time.monotonic() - start) * self.RATE) - written
            samples = self._samples(written, due)
            written += due
            try:
                os.write(self.fd, struct.pack("<%dh" % due, *samples))
            except BlockingIOError:
                pass

    def close(self):
        self.stopping.set()
        self.thread.join()
        os.close(self.fd)


class Recorder:
    """Records the null sink's monitor; remembers when each chunk arrived."""

    def __init__(self, desktop):
        self.samples = bytearray()
        self.arrivals = []  # (monotonic time, sample count so far)
        self.proc = desktop._spawn(["parec", "-d", "pupil.monitor", "--raw", "--format=s16le",
                                    "--channels=1", "--rate=%d" % RATE, "--latency-msec=10"],
                                   stdout=subprocess.PIPE)
        threading.Thread(target=self._read, daemon=True).start()
        # An idle null sink may deliver nothing for a while: wait for data.
        wait_for(lambda: len(self.samples) > RATE // 5, 20, "the sound recording to start")

    def _read(self):
        while True:
            chunk = self.proc.stdout.read1(4096)
            if not chunk:
                return
            self.samples += chunk
            self.arrivals.append((time.monotonic(), len(self.samples) // 2))

    def time_of(self, sample):
        """Wall time (monotonic) at which a sample was played."""
        for when, count in self.arrivals:
            if count > sample:
                return when - (count - sample) / RATE
        return self.arrivals[-1][0]

    def sample_at(self, when):
        for arrived, count in reversed(self.arrivals):
            if arrived <= when:
                return count + int((when - arrived) * RATE)
        return 0

    def level(self, freq, start, length=WINDOW):
        """Goertzel magnitude of freq over samples [start, start+length), 0..1."""
        data = struct.unpack_from("<%dh" % length, self.samples, start * 2)
        coeff = 2 * math.cos(2 * math.pi * freq / RATE)
        s1 = s2 = 0.0
        for x in data:
            s1, s2 = x + coeff * s1 - s2, s1
        power = s1 * s1 + s2 * s2 - coeff * s1 * s2
        return math.sqrt(max(power, 0)) / (length * 32768 / 2)

    def onset(self, freq, after, limit=2.0, threshold=0.05):
        """The first time after `after` at which freq sounds."""
        start = self.sample_at(after)
        end = start + int(limit * RATE)
        wait_for(lambda: len(self.samples) // 2 > end, limit + 5, "the recording to catch up")
        for at in range(start, end, WINDOW // 2):
            if self.level(freq, at) > threshold:
                return self.time_of(at)
        return None

    def sounding(self, freq, when, threshold=0.05):
        at = self.sample_at(when)
        wait_for(lambda: len(self.samples) // 2 > at + WINDOW, 10, "the recording to catch up")
        return self.level(freq, at) > threshold


class Session:
    """What editor_session did: its user inputs ("K DESCRIPTION"), how many it took to save the
    page, the saved page's hotspots ((left, top, width, height), clip), the clip
    after the fixed divider, and the wall time (time.time()) of each divider's drop."""

    def __init__(self, lines):
        self.actions, self.spots, self.releases = [], [], []
        self.count = self.fixed = None
        for line in lines:
            kind, _, rest = line.partition(" ")
            if kind == "action":
                self.actions.append(rest)
            elif kind == "actions":
                self.count = int(rest)
            elif kind == "spot":
                box, clip = rest.split(" ")
                self.spots.append((tuple(int(v) for v in box.split(",")), clip))
            elif kind == "fixed":
                self.fixed = rest
            elif kind == "release":
                self.releases.append(float(rest))


def editor_session(desktop, program, book, folder, drags=0):
    """Runs editor_session (tests/e2e/editor_session.cpp) on the desktop: the ten-sentence
    page of the test book in `book` imported with its recording into the textbook folder,
    one divider fixed and the page saved, then the divider dragged `drags` more times,
    some 2 s apart. Allows it 5 minutes and the drags' time."""
    if not os.access(program, os.X_OK):
        raise Failure("%s is not there to run: build its target first" % program)
    env = dict(desktop.env, LANG="C.UTF-8", QT_QPA_PLATFORM="xcb")
    # The teacher's PDF and recording lie beside the textbook folder, one
    # folder up from where the editor's file dialog opens.
    sources = os.path.dirname(os.path.abspath(folder))
    for name in ("ten.pdf", "ten-track.mp3"):
        shutil.copy(os.path.join(book, name), sources)
    command = [program, "--pdf", os.path.join(sources, "ten.pdf"), "--track", os.path.join(sources, "ten-track.mp3"),
               "--truth", os.path.join(book, "ten-track.txt"), "--folder", folder]
    if drags:
        command += ["--drags", str(drags)]
    done = subprocess.run(command, env=env, capture_output=True, text=True, timeout=300 + 3 * drags)
    if done.returncode != 0:
        raise Failure("editor_session ended with status %d: %s" % (done.returncode, done.stderr.strip()))
    return Session(done.stdout.splitlines())


def wait_for(predicate, timeout, what, every=0.05):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if predicate():
            return
        time.sleep(every)
    raise Failure("timed out waiting for " + what)


class Pupil:
    """Looks at the screen and uses the mouse and keyboard."""

    def __init__(self, desktop):
        self.env = desktop.env

    def x(self, *args, timeout=10):
        result = subprocess.run(["timeout", str(timeout)] + list(args), env=self.env,
                                capture_output=True, text=True)
        return result.stdout.strip() if result.returncode == 0 else None

    def windows(self, title):
        out = self.x("xdotool", "search", "--onlyvisible", "--name", "^%s$" % title)
        return out.split() if out else []

    def window(self, title, timeout=10):
        found = []
        wait_for(lambda: found.extend(self.windows(title)) or found, timeout, "window " + title)
        return found[0]

    def client_geometry(self, wid):
        """Absolute client rectangle (xdotool's own geometry double-counts a reparenting frame)."""
        info = self.x("xwininfo", "-id", wid) or ""
        fields = {}
        for line in info.splitlines():
            key, _, value = line.strip().partition(":")
            fields[key] = value.strip()
        return (int(fields["Absolute upper-left X"]), int(fields["Absolute upper-left Y"]),
                int(fields["Width"]), int(fields["Height"]))

    def outer_geometry(self, wid):
        x, y, w, h = self.client_geometry(wid)
        extents = self.x("xprop", "-id", wid, "_NET_FRAME_EXTENTS") or ""
        left = right = top = bottom = 0
        if "=" in extents:
            left, right, top, bottom = (int(v) for v in extents.split("=")[1].split(","))
        return x - left, y - top, w + left + right, h + top + bottom

    def client_origin(self, wid):
        return self.client_geometry(wid)[:2]

    def click(self, title, x, y):
        """Clicks at client coordinates of the window titled `title`; returns the time of the click."""
        wid = self.window(title)
        self.x("xdotool", "mousemove", "--window", wid, str(x), str(y))
        time.sleep(0.05)
        before = time.monotonic()
        self.x("xdotool", "click", "--delay", "0", "1")
        return (before + time.monotonic()) / 2

    def key(self, title, *keys):
        wid = self.window(title)
        self.x("xdotool", "windowfocus", "--sync", wid, "key", "--delay", "50", *keys)

    def active_window(self):
        out = self.x("xprop", "-root", "_NET_ACTIVE_WINDOW") or ""
        return int(out.split()[-1], 16) if "#" in out else 0

    def screenshot(self):
        raw = subprocess.run(["import", "-window", "root", "-depth", "8", "rgb:-"], env=self.env,
                             capture_output=True, check=True).stdout
        return raw

    def pixel(self, shot, x, y):
        i = (y * 1280 + x) * 3
        return shot[i:i + 3]


def picture_pixels(path):
    """The picture's pixels (ImageMagick's decoding), width, height."""
    size = subprocess.run(["identify", "-format", "%w %h", path], capture_output=True, text=True, check=True).stdout
    w, h = (int(v) for v in size.split())
    raw = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], capture_output=True, check=True).stdout
    return raw, w, h


def page_difference(pupil, title, area, picture):
    """Mean channel difference between the page area on screen and the picture's top-left."""
    shot = pupil.screenshot()
    ox, oy = pupil.client_origin(pupil.window(title))
    raw, w, _ = picture
    total = count = 0
    for py in range(5, 600, 37):
        for px in range(5, 740, 41):
            expected = raw[(py * w + px) * 3:(py * w + px) * 3 + 3]
            seen = pupil.pixel(shot, ox + area[0] + px, oy + area[1] + py)
            total += sum(abs(a - b) for a, b in zip(expected, seen))
            count += 3
    return total / count


def process_tree(pid):
    """pid and every process it started, and theirs, as /proc shows them now."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                stat = f.read()
        except OSError:
            continue
        # "PID (NAME) STATE PPID ...": the name may hold spaces and parentheses.
        parent = int(stat[stat.rindex(")") + 2:].split()[1])
        children.setdefault(parent, []).append(int(entry))
    tree = [pid]
    for process in tree:
        tree.extend(children.get(process, []))
    return tree


def alive(pid):
    """Running, not merely waiting to be reaped."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            stat = f.read()
    except OSError:
        return False
    return stat[stat.rindex(")") + 2] != "Z"


def player_of(app):
    """The Flash player process the program has started, if any."""
    for pid in process_tree(app.pid)[1:]:
        try:
            with open("/proc/%d/comm" % pid) as f:
                if f.read().strip() == "pelomi-player":
                    return pid
        except OSError:
            pass
    return None


def make_wave(path, freq, seconds):
    subprocess.run(["sox", "-n", "-r", "44100", "-c", "1", path, "synth", str(seconds), "sine", str(freq),
                    "vol", "0.7"], check=True)


def make_tone(path, freq, seconds):
    wav = path + ".wav"
    make_wave(wav, freq, seconds)
    subprocess.run(["lame", "--quiet", "-b", "128", wav, path], check=True)
    os.remove(wav)


def prepare_content(content, workdir):
    folder = os.path.join(workdir, "content")
    os.makedirs(folder)
    for name in ("word-1.JPG", "1-1.JPG", "1-2.JPG", "1-3.JPG", "1-4.JPG"):
        shutil.copy(os.path.join(content, name), folder)
    durations = {"word-1-1.mp3": 6}
    for name, freq in TONES.items():
        make_tone(os.path.join(folder, name), freq, durations.get(name, 3))
    return folder


def run_test(run, **paths):
    """A test's command line: each keyword names a required --option (underscores
    spelled as hyphens; its value is the help text), whose path `run` gets made
    absolute, in order. A failure or a time-out prints why and exits with 1."""
    parser = argparse.ArgumentParser()
    for name, help_text in paths.items():
        parser.add_argument("--" + name.replace("_", "-"), required=True, help=help_text)
    args = parser.parse_args()
    try:
        run(*(os.path.abspath(getattr(args, name)) for name in paths))
    except (Failure, subprocess.TimeoutExpired) as failure:
        print("FAILED:", failure, flush=True)
        sys.exit(1)
