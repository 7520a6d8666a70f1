#!/usr/bin/env python3
"""Visitor fan-out side by side: our server, Bun and Node `ws`, in one run.

Each server runs pinned to the server cores; one C/epoll client (fanout-client) holds the
phones on other cores. Per size and server: join time for all phones, bytes per idle phone
(the server's resident memory after the joins less before, per phone), then 20 translation
events a second over 4 languages for the given seconds with 200-byte texts: p99 latency and
the server's CPU seconds, the client's CPU seconds, messages lost by reading phones; then the
same again with one stalled phone (never reads) beside them at the largest size. Medians of
the repetitions.
Also the CPU per delivered message and per idle phone (2 s with the phones joined and no
events), from which bench/README.md works out larger congregations, and the targets at the
largest size, each with Bun's figure from the same run.
A size that needs more descriptors than the soft limit allows (each phone is one descriptor in
the server and one in the client) is not run, and said to be stopped by the limit; a phone that
cannot join because the client ran out of descriptors or ports is reported the same way, apart
from a server that refuses or drops phones.
Called by bench/server/fanout.sh, which prepares the programs.
"""
import errno as errnos, json, os, resource, statistics, subprocess, sys, time

# Descriptors a process needs besides its phones: listener, pipes, epoll, libraries.
SPARE_FDS = 64
# At the largest size: p99 at most this, CPU at most this share of Bun's, nothing lost.
TARGET_P99_MS = 100
TARGET_CPU_OF_BUN = 0.8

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
    joined = json.loads(cl.stdout.readline() or '{"failed":"client","errno":0,"opened":0}')
    if "failed" in joined:
        cl.wait()
        server.close()
        code = joined["errno"]
        if joined["failed"] in ("socket", "connect") and code in (errnos.EMFILE, errnos.ENFILE, errnos.EADDRNOTAVAIL):
            why = f"a limit stopped it, not the server: {os.strerror(code)} after {joined['opened']} phones"
        else:
            why = f"the server stopped it: {joined['failed']} {os.strerror(code) if code else ''} after {joined['opened']} phones"
        return {"stopped": why}
    time.sleep(1.0)
    rss_after = proc_rss(server.proc.pid)
    idle0 = proc_cpu(server.proc.pid)
    time.sleep(2.0)
    idle = (proc_cpu(server.proc.pid) - idle0) / 2.0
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
        "usPerMessage": cpu / report["messages"] * 1e6 if report["messages"] else float("nan"),
        # CPU seconds a second per idle phone, in microseconds.
        "idleUsPerPhoneSecond": idle / (phones + stalled) * 1e6,
    }


def median(runs, key):
    return statistics.median(r[key] for r in runs)


def main():
    cfg = json.loads(sys.argv[1])
    sizes, reps, seconds, rate = cfg["sizes"], cfg["repeat"], cfg["seconds"], cfg["rate"]
    servers = cfg["servers"]
    fd_limit = resource.getrlimit(resource.RLIMIT_NOFILE)[0]
    print(f"# descriptors: soft limit {fd_limit}, hard {resource.getrlimit(resource.RLIMIT_NOFILE)[1]}; "
          f"load average {os.getloadavg()[0]:.2f} {os.getloadavg()[1]:.2f} {os.getloadavg()[2]:.2f}", flush=True)
    rows = []
    stopped = []
    for phones in sizes:
        if phones + 1 + SPARE_FDS > fd_limit:
            line = f"{phones} phones: the descriptor limit ({fd_limit} a process) stops this run, not the server"
            print(f"# {line}", flush=True)
            stopped.append(line)
            continue
        result = {}
        # The servers take turns within each repetition, so a busy moment of the machine falls
        # on all of them alike.
        for rep in range(reps):
            for name, argv in servers:
                # The stalled phone is tried at the largest size only, where it matters most.
                for stalled in ((0, 1) if phones == max(sizes) else (0,)):
                    r = run_once(name, argv, phones, seconds, rate, cfg["client"], cfg["serverCPUs"],
                                 cfg["clientCPUs"], stalled)
                    if "stopped" in r:
                        print(f"# {phones} {name} stalled={stalled} run {rep + 1}: {r['stopped']}", flush=True)
                        stopped.append(f"{phones} phones, {name}: {r['stopped']}")
                        continue
                    result.setdefault((name, stalled), []).append(r)
                    print(f"# {phones} {name} stalled={stalled} run {rep + 1}: {json.dumps(r)}", flush=True)
        rows.append((phones, result))
    print(f"# load average after: {os.getloadavg()[0]:.2f} {os.getloadavg()[1]:.2f} {os.getloadavg()[2]:.2f}")

    print()
    print(f"| phones | server | p99 ms | CPU s ({seconds:g} s of events) | bytes per idle phone | join time for all "
          f"| lost | client CPU s | p99 ms, one phone stalled |")
    print("|---|---|---|---|---|---|---|---|---|")
    for phones, result in rows:
        for name, _ in servers:
            if (name, 0) not in result:
                continue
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
            if name == "ours" or (name, 0) not in result:
                continue
            peer = result[(name, 0)]

            def ratio(key):
                p = median(peer, key)
                return median(ours, key) / p if p else float("nan")

            print(f"| {phones} | {name} | {ratio('p99'):.2f} | {ratio('cpu'):.2f} | {ratio('bytesPerPhone'):.2f} | "
                  f"{ratio('join'):.2f} |")

    print()
    print("| phones | server | µs CPU per delivered message | µs CPU a second per idle phone |")
    print("|---|---|---|---|")
    for phones, result in rows:
        for name, _ in servers:
            if (name, 0) in result:
                runs = result[(name, 0)]
                print(f"| {phones} | {name} | {median(runs, 'usPerMessage'):.2f} | "
                      f"{median(runs, 'idleUsPerPhoneSecond'):.3f} |")

    # The targets, at the largest size that ran, beside Bun's figure of the same run.
    print()
    print("| target | ours | Bun | Node ws | met |")
    print("|---|---|---|---|---|")
    ran = [(phones, result) for phones, result in rows if ("ours", 0) in result]
    if ran:
        phones, result = ran[-1]
        ours = result[("ours", 0)]
        peer = lambda n, key: f"{median(result[(n, 0)], key):.2f}" if (n, 0) in result else "-"
        p99 = median(ours, "p99")
        lost = median(ours, "lost")
        print(f"| FanoutPeers/{phones} p99 ≤ {TARGET_P99_MS} ms | {p99:.2f} | {peer('Bun', 'p99')} | {peer('Node ws', 'p99')} "
              f"| {'yes' if p99 <= TARGET_P99_MS else 'no'} |")
        if ("Bun", 0) in result:
            share = median(ours, "cpu") / median(result[("Bun", 0)], "cpu")
            print(f"| FanoutPeers/{phones} CPU ≤ {TARGET_CPU_OF_BUN}× Bun's | {median(ours, 'cpu'):.2f} s ({share:.2f}×) "
                  f"| {peer('Bun', 'cpu')} s | {peer('Node ws', 'cpu')} s | {'yes' if share <= TARGET_CPU_OF_BUN else 'no'} |")
        print(f"| FanoutPeers/{phones} nothing lost | {lost:.0f} | {peer('Bun', 'lost')} | {peer('Node ws', 'lost')} "
              f"| {'yes' if lost == 0 else 'no'} |")
    for line in stopped:
        print(f"stopped: {line}")


if __name__ == "__main__":
    main()
