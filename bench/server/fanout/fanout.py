#!/usr/bin/env python3
"""Visitor fan-out side by side: our server, Bun and Node `ws`, in one run.

Each server runs pinned to the server cores; one C/epoll client (fanout-client) holds the
phones on other cores. Per size and server: join time for all phones, bytes per idle phone
(the server's resident memory after the joins less before, per phone), then 20 translation
events a second over 4 languages for the given seconds with 200-byte texts: p99 latency and
the server's CPU seconds, the client's CPU seconds, messages lost by reading phones; then the
same again with one stalled phone (never reads) beside them at the largest size. Medians of
the repetitions.
Called by bench/server/fanout.sh, which prepares the programs.
"""
import json, os, statistics, subprocess, sys, time

LANGS = ["en", "fr", "es", "uk"]


def proc_cpu(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    tick = os.sysconf("SC_CLK_TCK")
    return (int(fields[11]) + int(fields[12])) / tick


def proc_rss(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) * 1024
    return 0


class Server:
    def __init__(self, name, argv, cpus):
        self.name = name
        self.proc = subprocess.Popen(["taskset", "-c", cpus] + argv, stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, text=True, bufsize=1)
        line = self.proc.stdout.readline()
        self.port = json.loads(line)["port"]
        # Answers of our scripted server are not read back; a thread-free drain keeps the pipe open.
        self.drain = subprocess.Popen(["cat"], stdin=self.proc.stdout, stdout=subprocess.DEVNULL)

    def send(self, command):
        self.proc.stdin.write(json.dumps(command) + "\n")
        self.proc.stdin.flush()

    def close(self):
        try:
            self.proc.stdin.close()
        except BrokenPipeError:
            pass
        try:
            self.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        self.drain.wait()


def run_once(name, argv, phones, seconds, rate, client, server_cpus, client_cpus, stalled):
    server = Server(name, argv, server_cpus)
    if name == "ours":
        server.send({"cmd": "status", "live": True, "scene": "predigt", "source": "de",
                     "languages": [{"code": l, "name": l} for l in LANGS]})
    time.sleep(1.0)
    rss_before = proc_rss(server.proc.pid)
    cl = subprocess.Popen(["taskset", "-c", client_cpus, client, str(server.port), str(phones), ",".join(LANGS),
                           str(stalled)], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)
    joined = json.loads(cl.stdout.readline())
    time.sleep(1.0)
    rss_after = proc_rss(server.proc.pid)
    cl.stdin.write("reset\n")
    cl.stdin.flush()
    time.sleep(0.2)
    cpu0 = proc_cpu(server.proc.pid)
    pad = "w" * 200
    seq = 0
    start = time.monotonic()
    events = int(seconds * rate)
    for i in range(events):
        target = start + i / rate
        delay = target - time.monotonic()
        if delay > 0:
            time.sleep(delay)
        seq += 1
        text = f"ts={time.monotonic_ns()} " + pad
        server.send({"cmd": "translation", "seq": seq, "language": LANGS[i % len(LANGS)], "text": text[:200]})
    time.sleep(1.0)
    cpu = proc_cpu(server.proc.pid) - cpu0
    cl.stdin.write("report\n")
    cl.stdin.flush()
    report = json.loads(cl.stdout.readline())
    cl.stdin.write("quit\n")
    cl.stdin.flush()
    cl.wait()
    server.close()
    expected = events * phones // len(LANGS)
    return {
        "join": joined["joinSeconds"],
        "bytesPerPhone": max(0, rss_after - rss_before) / (phones + stalled),
        "p99": report["p99ms"],
        "cpu": cpu,
        "clientCPU": report["clientCPU"],
        "lost": max(0, expected - report["messages"]),
    }


def median(runs, key):
    return statistics.median(r[key] for r in runs)


def main():
    cfg = json.loads(sys.argv[1])
    sizes, reps, seconds, rate = cfg["sizes"], cfg["repeat"], cfg["seconds"], cfg["rate"]
    servers = cfg["servers"]
    rows = []
    for phones in sizes:
        result = {}
        # The servers take turns within each repetition, so a busy moment of the machine falls
        # on all of them alike.
        for rep in range(reps):
            for name, argv in servers:
                # The stalled phone is tried at the largest size only, where it matters most.
                for stalled in ((0, 1) if phones == max(sizes) else (0,)):
                    r = run_once(name, argv, phones, seconds, rate, cfg["client"], cfg["serverCPUs"],
                                 cfg["clientCPUs"], stalled)
                    result.setdefault((name, stalled), []).append(r)
                    print(f"# {phones} {name} stalled={stalled} run {rep + 1}: {json.dumps(r)}", flush=True)
        rows.append((phones, result))

    print()
    print(f"| phones | server | p99 ms | CPU s ({seconds:g} s of events) | bytes per idle phone | join time for all "
          f"| lost | client CPU s | p99 ms, one phone stalled |")
    print("|---|---|---|---|---|---|---|---|---|")
    for phones, result in rows:
        for name, _ in servers:
            runs, stalled = result[(name, 0)], result.get((name, 1))
            stalled_p99 = f"{median(stalled, 'p99'):.2f}" if stalled else "-"
            print(f"| {phones} | {name} | {median(runs, 'p99'):.2f} | {median(runs, 'cpu'):.2f} | "
                  f"{median(runs, 'bytesPerPhone'):.0f} | {median(runs, 'join'):.3f} s | {median(runs, 'lost'):.0f} | "
                  f"{median(runs, 'clientCPU'):.2f} | {stalled_p99} |")
    print()
    print("| phones | peer | p99 ours/peer | CPU ours/peer | bytes ours/peer | join ours/peer |")
    print("|---|---|---|---|---|---|")
    for phones, result in rows:
        if ("ours", 0) not in result:
            continue
        ours = result[("ours", 0)]
        for name, _ in servers:
            if name == "ours":
                continue
            peer = result[(name, 0)]

            def ratio(key):
                p = median(peer, key)
                return median(ours, key) / p if p else float("nan")

            print(f"| {phones} | {name} | {ratio('p99'):.2f} | {ratio('cpu'):.2f} | {ratio('bytesPerPhone'):.2f} | "
                  f"{ratio('join'):.2f} |")


if __name__ == "__main__":
    main()
