#!/usr/bin/env python3
"""The cost of work: the optimised program, headless on a fresh data folder, replays a sermon
(audio input "replay", English, PocketSphinx, the sound gate as it ships) into the test
translator (no network) for L languages, with N phones on the WebSocket (the fan-out bench's
C/epoll client) and one player per language fetching its HLS playlist every 2 s (a listener:
without one no lane speaks and no HLS is written). Over a fixed window it reads the CPU time
of every thread from /proc/PID/task/*/stat and prints each component's share of a core.

  cost.py cpu --bin FILE --client FILE --sermon WAV --languages 1,4,11 --phones 0,1000,10000
              [--cpus 2-5] [--client-cpus 6-12] [--warmup 30] [--seconds 60] [--out FILE]
  cost.py rss --bin FILE --client FILE --sermon WAV --languages 4 --phones 1000
              [--minutes 60] [--every 60] [--cpus 6-12] [--out FILE]

Threads are grouped by name (pthread_setname_np); the groups are listed in GROUPS. A thread
that ended inside the window is in "ended" (the process's total minus the live threads).
"""
import argparse
import http.cookiejar
import json
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request

TICK = os.sysconf("SC_CLK_TCK")
PAGE = os.sysconf("SC_PAGE_SIZE")

# English is the sermon's language; the targets in the order they are added.
TARGETS = ["de", "fr", "es", "ru", "uk", "fa", "ar", "tr", "pl", "te", "it"]
NAMES = {"en": "English", "de": "Deutsch", "fr": "Français", "es": "Español", "ru": "Русский",
         "uk": "Українська", "fa": "فارسی", "ar": "العربية", "tr": "Türkçe", "pl": "Polski",
         "te": "తెలుగు", "it": "Italiano"}

# Thread name (a regular expression on /proc's comm) -> component of the table.
GROUPS = [
    (r"^kl-asr", "recognizer"),
    (r"^kl-gate", "gate"),
    # The sound classifier's own thread (its windows, pitch, checks), beside the recognizer.
    (r"^kelvane-sound$", "gate"),
    (r"^kl-speaker", "speaker analysis"),
    (r"^kl-voice", "lanes"),
    (r"^kl-lane", "lanes"),
    (r"^kl-hls", "HLS"),
    (r"^kelvane-net", "fan-out (network loops)"),
    (r"^kl-replay", "replay input"),
    (r"^KelvaneLive\.Ses", "recording"),
    (r"^kl-runtime$", "pools started from the runtime"),
]


def group_of(name, runtime):
    """The main thread and the first "kl-runtime" run the runtime; a thread inherits the name
    of the thread that started it, so later "kl-runtime" threads are pools started from it."""
    if runtime:
        return "runtime threads"
    for pattern, group in GROUPS:
        if re.search(pattern, name):
            return group
    return "other: " + name


def thread_times(pid):
    """{tid: (comm, cpu seconds)} of the live threads."""
    out = {}
    base = f"/proc/{pid}/task"
    for tid in os.listdir(base):
        try:
            with open(f"{base}/{tid}/stat") as f:
                text = f.read()
        except OSError:
            continue
        comm = text[text.index("(") + 1:text.rindex(")")]
        fields = text[text.rindex(")") + 2:].split()
        out[int(tid)] = (comm, (int(fields[11]) + int(fields[12])) / TICK)
    return out


def process_time(pid):
    with open(f"/proc/{pid}/stat") as f:
        text = f.read()
    fields = text[text.rindex(")") + 2:].split()
    return (int(fields[11]) + int(fields[12])) / TICK


def rss_mb(pid):
    with open(f"/proc/{pid}/statm") as f:
        return int(f.read().split()[1]) * PAGE / 2**20


class Program:
    def __init__(self, args, languages, log):
        self.data = tempfile.mkdtemp(prefix="kelvane-cost-")
        codes = TARGETS[:languages]
        self.codes = codes
        settings = {
            "audioInputKind": "replay", "replayFile": os.path.abspath(args.sermon),
            "sourceLanguage": "en", "sourceLanguageAuto": False, "sourceDefaultsVersion": 1,
            "languageDefaultsVersion": 1, "translatorEngine": "fake",
        }
        with open(os.path.join(self.data, "settings.json"), "w") as f:
            json.dump(settings, f)
        env = dict(os.environ, KELVANELIVE_NO_KEYCHAIN="datei", KELVANELIVE_NO_DISK_LOG="1",
                   KELVANELIVE_NO_BONJOUR="1", XDG_STATE_HOME=os.path.join(self.data, "state"))
        self.log = open(log, "w")
        self.ready = threading.Event()
        self.counts = [0, 0, 0]
        # kelvane-live itself takes a port of ours and is up once it answers; the bench
        # program takes port 0 and says which it took.
        self.whole = os.path.basename(args.bin) == "kelvane-live"
        argv = [args.bin, "--data-dir", self.data, "--port", "0"]
        if self.whole:
            with socket.socket() as probe:
                probe.bind(("127.0.0.1", 0))
                self.port = probe.getsockname()[1]
            argv = [args.bin, "--headless", "--data-dir", self.data, "--port", str(self.port)]
        self.proc = subprocess.Popen(["taskset", "-c", args.cpus] + argv, stdout=subprocess.PIPE, stderr=self.log,
                                     env=env, text=True)
        threading.Thread(target=self.read_output, daemon=True).start()
        self.jar = http.cookiejar.CookieJar()
        self.http = urllib.request.build_opener(urllib.request.HTTPCookieProcessor(self.jar))
        self.wait_up()
        self.call("POST", "/api/login", {"password": "PLANK!"})
        languages_doc = [{"code": "en", "nativeName": "English", "englishName": "English", "rtl": False,
                          "offered": True}]
        for c in codes:
            languages_doc.append({"code": c, "nativeName": NAMES[c], "englishName": NAMES[c],
                                  "rtl": c in ("fa", "ar"), "offered": True})
        self.call("PUT", "/api/settings", {"languages": languages_doc})
        self.pid = self.proc.pid  # taskset execs the program itself

    def url(self, path):
        return f"http://127.0.0.1:{self.port}{path}"

    def call(self, method, path, body=None):
        data = json.dumps(body).encode() if body is not None else None
        req = urllib.request.Request(self.url(path), data=data, method=method,
                                     headers={"Content-Type": "application/json"})
        with self.http.open(req, timeout=30) as r:
            return r.read()

    def read_output(self):
        for line in self.proc.stdout:
            if line.startswith("zaehler "):
                self.counts = [int(x) for x in line.split()[1:4]]
            # kelvane-live --headless prints its events, one JSON object a line.
            if self.whole and line.startswith("{"):
                try:
                    kind = json.loads(line).get("type")
                except ValueError:
                    kind = None
                index = {"sentence": 0, "translation": 1, "spoken": 2}.get(kind)
                if index is not None:
                    self.counts = [c + (k == index) for k, c in enumerate(self.counts)]
            if line.startswith("bereit "):
                self.port = int(line.split()[1])
                self.ready.set()
            self.log.write(line)
            self.log.flush()

    def wait_up(self):
        deadline = time.time() + 90
        while not self.ready.wait(0.2):
            if self.proc.poll() is not None or time.time() > deadline:
                raise SystemExit(f"cost: the program did not start ({self.proc.poll()})")
            if self.whole:
                try:
                    urllib.request.urlopen(self.url("/"), timeout=2).read()
                    self.ready.set()
                except OSError:
                    pass

    def stop(self):
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.wait(20)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.log.close()
        shutil.rmtree(self.data, ignore_errors=True)


class Listeners:
    """One player per language: the playlist every 2 s, as the phone page's player polls it."""

    def __init__(self, program):
        self.program = program
        self.stop_flag = threading.Event()
        self.fetched = 0
        self.thread = threading.Thread(target=self.run, daemon=True)
        self.thread.start()

    def run(self):
        while not self.stop_flag.is_set():
            for c in self.program.codes:
                req = urllib.request.Request(self.program.url(f"/audio/{c}/stream.m3u8"),
                                             headers={"Cookie": f"kelvane_client=cost-{c}"})
                try:
                    urllib.request.urlopen(req, timeout=10).read()
                    self.fetched += 1
                except OSError:
                    pass
            self.stop_flag.wait(2.0)

    def stop(self):
        self.stop_flag.set()
        self.thread.join(15)


class Phones:
    def __init__(self, args, program, phones):
        self.proc = None
        self.joined = 0
        if phones == 0:
            return
        self.proc = subprocess.Popen(["taskset", "-c", args.client_cpus, args.client, str(program.port), str(phones),
                                      ",".join(program.codes), "0"],
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        line = self.proc.stdout.readline()
        if not line:
            raise SystemExit("cost: the phones did not join")
        self.joined = json.loads(line)["joined"]

    def report(self):
        if not self.proc:
            return {}
        self.proc.stdin.write("report\n")
        self.proc.stdin.flush()
        return json.loads(self.proc.stdout.readline())

    def reset(self):
        if self.proc:
            self.proc.stdin.write("reset\n")
            self.proc.stdin.flush()

    def stop(self):
        if self.proc:
            try:
                self.proc.stdin.write("quit\n")
                self.proc.stdin.flush()
                self.proc.wait(10)
            except (OSError, subprocess.TimeoutExpired):
                self.proc.kill()
                self.proc.wait()


def measure_window(pid, seconds):
    runtime = set(runtime_tids(pid))
    before, total0, t0 = thread_times(pid), process_time(pid), time.monotonic()
    time.sleep(seconds)
    after, total1, t1 = thread_times(pid), process_time(pid), time.monotonic()
    wall = t1 - t0
    groups, threads, names = {}, {}, {}
    live = 0.0
    for tid, (comm, cpu) in after.items():
        start = before[tid][1] if tid in before else 0.0
        d = cpu - start
        live += d
        g = group_of(comm, tid in runtime)
        groups[g] = groups.get(g, 0.0) + d
        label = "main" if tid == pid else comm
        threads[label] = threads.get(label, 0.0) + d
        names[label] = names.get(label, 0) + 1
    ended = (total1 - total0) - live
    if ended > 0.005:
        groups["ended threads"] = ended
    share = {g: round(100 * v / wall, 2) for g, v in sorted(groups.items())}
    return {"wall": round(wall, 2), "total": round(100 * (total1 - total0) / wall, 2), "groups": share,
            "threads": {k: round(100 * v / wall, 2) for k, v in sorted(threads.items())},
            "count": len(after), "names": names}


# Where the runtime threads' time goes: a sampled call stack is given to the component of its
# innermost frame that matches one of these (demangled symbol or library), else "other".
RUNTIME_PARTS = [
    ("gate", ("SoundGate", "SoundClassifier", "SpectralSound")),
    ("speaker analysis", ("SpeakerRecognition", "SpeakerEmbedder", "SpeakerModel", "SpeakerDecider",
                          "GenderDecider", "PitchEstimator")),
    ("HLS", ("HLSWriter", "Fmp4Muxer", "SegmentSink", "libavcodec", "libavformat", "libswresample")),
    ("lanes", ("LanguageAudioLane", "LaneTap", "TeeAudioWriter", "VoiceDirector", "Synthesizer", "LaneTempo",
               "publishPCM", "Lane", "VoicePolish", "MacVoice", "TimeStretch", "librubberband", "BreathSoftener",
               "Loudness", "Espeak", "libespeak")),
    ("translation coordinator", ("TranslationCoordinator", "FakeTranslator", "TranslatorTracker", "Translation")),
    ("fan-out", ("Broadcaster", "VisitorFanout", "VisitorSocket", "WebSocket", "SocketFrame", "SocketMessages")),
    ("recognizer (session side)", ("Recognition", "Recognizer", "Segmenter")),
    ("recording", ("Recorder", "AACFileWriter", "SessionLog")),
]


def runtime_split(pid, tids, seconds, workdir):
    """Share of each component in the sampled stacks of the threads `tids` ({tid: kind}), per
    kind ("runtime", "unnamed")."""
    data = os.path.join(workdir, f"perf-{pid}.data")
    rec = subprocess.run(["perf", "record", "-q", "-e", "cpu-clock", "-F", "499", "--call-graph", "dwarf,12288",
                          "-t", ",".join(str(t) for t in tids), "-o", data, "--", "sleep", str(seconds)],
                         capture_output=True, text=True)
    if rec.returncode != 0:
        return {"error": rec.stderr.strip()[-300:]}
    script = subprocess.run(["perf", "script", "--no-inline", "-i", data, "-F", "tid,ip,sym,dso"],
                            capture_output=True, text=True, timeout=300)
    os.unlink(data)
    if os.environ.get("KELVANE_COST_KEEP_PERF"):
        with open(os.path.join(workdir, f"perf-{pid}.txt"), "w") as f:
            f.write(script.stdout)
    counts = {}
    stack = []
    current = [None]

    def close():
        if not stack or current[0] is None:
            stack.clear()
            return
        kind = tids.get(current[0], "runtime")
        part = "other"
        for frame in stack:  # innermost first
            hit = next((name for name, keys in RUNTIME_PARTS if any(k in frame for k in keys)), None)
            if hit:
                part = hit
                break
        c = counts.setdefault(kind, {})
        c[part] = c.get(part, 0) + 1
        stack.clear()

    for line in script.stdout.splitlines():
        if not line.strip():
            close()
        elif line.startswith("\t"):
            stack.append(line.strip())
        else:
            close()
            try:
                current[0] = int(line.split()[0])
            except (ValueError, IndexError):
                current[0] = None
    close()
    out = {}
    for kind, c in counts.items():
        total = sum(c.values())
        out[kind] = {"samples": total, "parts": {k: round(100 * v / total, 1) for k, v in sorted(c.items())}}
    runtime = out.get("runtime", {"samples": 0, "parts": {}})
    return {"samples": runtime["samples"], "parts": runtime["parts"], "unnamed": out.get("unnamed")}


def runtime_tids(pid):
    named = sorted(tid for tid, (comm, _) in thread_times(pid).items() if comm == "kl-runtime")
    return [pid] + named[:1]


def run_cpu(args):
    rows = []
    for languages in [int(x) for x in args.languages.split(",")]:
        for phones in [int(x) for x in args.phones.split(",")]:
            log = os.path.join(args.logs, f"program-{languages}-{phones}.log")
            program = Program(args, languages, log)
            listeners = clients = None
            try:
                clients = Phones(args, program, phones)
                if phones:
                    listeners = Listeners(program)
                time.sleep(args.warmup)
                clients.reset()
                load0 = os.getloadavg()[0]
                counts0 = program.counts
                row = measure_window(program.pid, args.seconds)
                # The program counts in steps of 10 s: the work of about the window.
                row["work"] = dict(zip(("sentences", "translations", "spoken"),
                                       (b - a for a, b in zip(counts0, program.counts))))
                row["load"] = [round(load0, 2), round(os.getloadavg()[0], 2)]
                row.update(languages=languages, phones=phones, joined=clients.joined,
                           delivered=clients.report(), rss_mb=round(rss_mb(program.pid), 1),
                           listeners=listeners.fetched if listeners else 0)
                if args.perf_seconds > 0:
                    sampled = {t: "runtime" for t in runtime_tids(program.pid)}
                    main_name = thread_times(program.pid)[program.pid][0]
                    for t, (comm, _) in thread_times(program.pid).items():
                        if t not in sampled and comm in (main_name, "kl-runtime"):
                            sampled[t] = "unnamed"
                    row["runtime_split"] = runtime_split(program.pid, sampled, args.perf_seconds, args.logs)
                rows.append(row)
                print(json.dumps(row), flush=True)
            finally:
                stop_all(listeners, clients, program)
    if args.out:
        with open(args.out, "a") as f:
            for row in rows:
                f.write(json.dumps(row) + "\n")


def stop_all(listeners, clients, program):
    """The listeners and phones first (either may not have started), then the program."""
    if listeners:
        listeners.stop()
    if clients:
        clients.stop()
    program.stop()


def run_rss(args):
    languages = int(args.languages)
    program = Program(args, languages, os.path.join(args.logs, "program-rss.log"))
    listeners = clients = None
    out = open(args.out, "w") if args.out else sys.stdout
    try:
        clients = Phones(args, program, int(args.phones))
        if int(args.phones):
            listeners = Listeners(program)
        begin = time.monotonic()
        last_cpu = process_time(program.pid)
        while time.monotonic() - begin < args.minutes * 60 + 1:
            cpu = process_time(program.pid)
            with open(f"/proc/{program.pid}/status") as f:
                fields = dict(line.split(":", 1) for line in f if ":" in line)
            row = {"minute": round((time.monotonic() - begin) / 60, 2), "rss_mb": round(rss_mb(program.pid), 1),
                   "hwm_mb": round(int(fields["VmHWM"].split()[0]) / 1024, 1),
                   "threads": int(fields["Threads"]), "fds": len(os.listdir(f"/proc/{program.pid}/fd")),
                   "cpu_pct": round(100 * (cpu - last_cpu) / args.every, 1), "load": round(os.getloadavg()[0], 2),
                   "work": program.counts,
                   "data_mb": round(int(subprocess.run(["du", "-sk", program.data], capture_output=True,
                                                       text=True).stdout.split()[0]) / 1024, 1)}
            last_cpu = cpu
            out.write(json.dumps(row) + "\n")
            out.flush()
            if program.proc.poll() is not None:
                out.write(json.dumps({"ended": program.proc.returncode}) + "\n")
                break
            time.sleep(args.every)
        out.write(json.dumps({"delivered": clients.report()}) + "\n")
    finally:
        stop_all(listeners, clients, program)


def main():
    p = argparse.ArgumentParser()
    p.add_argument("mode", choices=["cpu", "rss"])
    p.add_argument("--bin", required=True)
    p.add_argument("--client", required=True)
    p.add_argument("--sermon", required=True)
    p.add_argument("--languages", default="1,4,11")
    p.add_argument("--phones", default="0,1000,10000")
    p.add_argument("--cpus", default="2-5")
    p.add_argument("--client-cpus", default="6-12")
    p.add_argument("--warmup", type=float, default=30)
    p.add_argument("--seconds", type=float, default=60)
    p.add_argument("--minutes", type=float, default=60)
    p.add_argument("--every", type=float, default=60)
    p.add_argument("--perf-seconds", type=float, default=15)
    p.add_argument("--logs", default=tempfile.gettempdir())
    p.add_argument("--out")
    args = p.parse_args()
    (run_cpu if args.mode == "cpu" else run_rss)(args)


if __name__ == "__main__":
    main()
