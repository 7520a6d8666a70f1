#!/usr/bin/env python3
"""Visitor fan-out side by side: our server, Bun, Node `ws` and the floor servers, in one run.

Each server runs pinned to the server cores; the phones are held by one C/epoll client per
client core (fanout-client), each pinned to its core with its share of the phones. Per size,
repetition, row and server: join time for all phones, bytes per idle phone (the server's
resident memory after the joins less before, per phone), the CPU of 2 s with the phones joined
and no events, then 20 translation events a second over 4 languages for the given seconds with
200-byte texts. After the last event the harness waits until every reading phone has every
message (at most `DELIVERY_BOUND_S`, reported as the wait), and only then reads the CPU and
counts what is lost: a server that falls behind pays for the whole of its sending.

The CPU is read twice: the busy time of the server's cores (from /proc/stat: wall time less
idle time, whatever ran there, including the kernel's softirqs on those cores), which is the
figure to compare, and the server process's CPU (/proc/<pid>/stat, sampled by the tick), beside
the busy time of the client cores and of every other core of the machine (how loaded it was).

Two rows: "loopback" as the kernel does it by default, where the phones' TCP receive runs in
the sender's system call and is charged to the server's cores, and "steered", where the
namespace's loopback steers receive to the client cores (`rps_cpus`), as on a network where
the phones pay for their own receive. The script must run in a network namespace of its own
(bench/server/fanout.sh makes one), since it writes the loopback's `rps_cpus`.

Then the same with one stalled phone (never reads) beside the others, for our server at the
largest size. Medians of the repetitions, and every repetition on its own line.
A size that needs more descriptors than the soft limit allows (each phone is one descriptor in
the server and one in a client) is not run, and said to be stopped by the limit; a phone that
cannot join because a client ran out of descriptors or ports is reported the same way, apart
from a server that refuses or drops phones.
Called by bench/server/fanout.sh, which prepares the programs.
"""
import array, errno as errnos, json, os, resource, statistics, subprocess, sys, tempfile, time

# Descriptors a process needs besides its phones: listener, pipes, epoll, libraries.
SPARE_FDS = 64
# At the largest size: p99 at most this, nothing lost, and our busy time within this of the
# cheaper floor's on the steered row.
TARGET_P99_MS = 100
TARGET_OF_FLOOR = 1.05
# The longest the harness waits after the last event for every message to arrive.
DELIVERY_BOUND_S = 120.0
# The calls a fan-out server may make per message or per wake-up.
COUNTED_CALLS = ["sendto", "sendmsg", "write", "writev", "read", "recvfrom", "recvmsg", "epoll_wait", "epoll_pwait",
                 "epoll_ctl", "futex", "io_uring_enter", "timerfd_settime", "clock_nanosleep", "setsockopt"]
# Messages a second each phone gets at this bench's rate and on a sermon (a sentence every 4 s
# and a provisional text every 0.8 s in the phone's language).
SERMON_RATE = 1.5
ESTIMATE_PHONES = 50_000

LANGS = ["en", "fr", "es", "uk"]
RPS = "/sys/class/net/lo/queues/rx-0/rps_cpus"
ROWS = ["loopback", "steered"]
FLOORS = ("C send floor", "C io_uring floor")


def cpu_list(text):
    out = []
    for part in text.split(","):
        if "-" in part:
            a, b = part.split("-")
            out.extend(range(int(a), int(b) + 1))
        else:
            out.append(int(part))
    return out


def mask(cpus):
    return format(sum(1 << c for c in cpus), "x")


def proc_cpu(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def user_and_system(pid):
    """The process's CPU in user space and in the kernel, as the tick samples them."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    tick = os.sysconf("SC_CLK_TCK")
    return int(fields[11]) / tick, int(fields[12]) / tick


def tcp_counts():
    """The namespace's TCP counters (/proc/net/snmp and netstat): segments, ACKs, corking."""
    counts = {}
    for path in ("/proc/net/snmp", "/proc/net/netstat"):
        with open(path) as f:
            lines = f.read().splitlines()
        for names, values in zip(lines[0::2], lines[1::2]):
            prefix, names = names.split(":", 1)
            if prefix not in ("Tcp", "TcpExt"):
                continue
            for name, value in zip(names.split(), values.split(":", 1)[1].split()):
                counts[prefix + name] = int(value)
    return counts


def run_time(pids, field=0):
    """CPU seconds the tasks ran, to the nanosecond (the scheduler's own count, not the tick's
    samples): every thread of each pid, or the pid alone for a kernel thread. Field 1: the
    seconds they were ready to run but waited for a core instead."""
    total = 0
    for pid in pids:
        try:
            tasks = os.listdir(f"/proc/{pid}/task")
        except FileNotFoundError:
            continue
        for tid in tasks:
            try:
                with open(f"/proc/{pid}/task/{tid}/schedstat") as f:
                    total += int(f.read().split()[field])
            except (FileNotFoundError, ProcessLookupError):
                pass
    return total / 1e9


def softirq_threads(cpus):
    """The pids of the cores' ksoftirqd threads, which run what a core's softirqs leave over."""
    wanted = {f"ksoftirqd/{c}" for c in cpus}
    out = []
    for pid in os.listdir("/proc"):
        if pid.isdigit():
            try:
                with open(f"/proc/{pid}/comm") as f:
                    if f.read().strip() in wanted:
                        out.append(int(pid))
            except (FileNotFoundError, ProcessLookupError):
                pass
    return out


def proc_rss(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) * 1024
    return 0


def idle_times():
    """Idle seconds of every core (idle and iowait), and the moment they were read."""
    tick = os.sysconf("SC_CLK_TCK")
    out = {}
    with open("/proc/stat") as f:
        for line in f:
            if line.startswith("cpu") and line[3].isdigit():
                fields = line.split()
                out[int(fields[0][3:])] = (int(fields[4]) + int(fields[5])) / tick
    return time.monotonic(), out


def busy(before, after, cpus):
    """Busy core-seconds of the cores between two idle_times() readings."""
    (t0, a), (t1, b) = before, after
    return sum(max(0.0, (t1 - t0) - (b[c] - a[c])) for c in cpus)


def set_rps(cpus):
    with open(RPS, "w") as f:
        f.write(mask(cpus) if cpus else "0")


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


class Clients:
    """One fanout-client a client core, each with its share of the phones."""

    def __init__(self, binary, port, phones, stalled, cores):
        self.procs = []
        for i, core in enumerate(cores):
            share = phones // len(cores) + (1 if i < phones % len(cores) else 0)
            self.procs.append(subprocess.Popen(
                ["taskset", "-c", str(core), binary, str(port), str(share), ",".join(LANGS),
                 str(stalled if i == 0 else 0)], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1))

    def ask(self, command):
        for p in self.procs:
            p.stdin.write(command + "\n")
            p.stdin.flush()
        return [json.loads(p.stdout.readline()) for p in self.procs]

    def joined(self):
        """The join line of each client: the first failure, or the slowest client's time."""
        answers = [json.loads(p.stdout.readline() or '{"failed":"client","errno":0,"opened":0}') for p in self.procs]
        failed = [a for a in answers if "failed" in a]
        if failed:
            return failed[0]
        return {"joinSeconds": max(a["joinSeconds"] for a in answers)}

    def close(self):
        for p in self.procs:
            try:
                p.stdin.write("quit\n")
                p.stdin.flush()
            except BrokenPipeError:
                pass
        for p in self.procs:
            try:
                p.wait(timeout=10)
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait()


def percentile(sorted_values, share):
    if not sorted_values:
        return 0.0
    return sorted_values[min(len(sorted_values) - 1, int(len(sorted_values) * share))] / 1000.0


def run_once(name, argv, phones, seconds, rate, client, cores, stalled, tag=""):
    # How busy other work keeps the cores while nothing of the bench runs.
    quiet0 = idle_times()
    time.sleep(1.0)
    quiet1 = idle_times()
    others = [c for c in quiet1[1] if c not in cores["server"] and c not in cores["client"]]
    before = {key: busy(quiet0, quiet1, cpus) / (quiet1[0] - quiet0[0]) / len(cpus)
              for key, cpus in (("server", cores["server"]), ("client", cores["client"]), ("others", others)) if cpus}
    server = Server(name, argv, ",".join(map(str, cores["server"])))
    softirqd = softirq_threads(cores["server"])
    if name.startswith("ours"):
        server.send({"cmd": "status", "live": True, "scene": "predigt", "source": "de",
                     "languages": [{"code": l, "name": l} for l in LANGS]})
    time.sleep(1.0)
    rss_before = proc_rss(server.proc.pid)
    clients = Clients(client, server.port, phones, stalled, cores["client"])
    joined = clients.joined()
    if "failed" in joined:
        clients.close()
        server.close()
        code = joined["errno"]
        if joined["failed"] in ("socket", "connect") and code in (errnos.EMFILE, errnos.ENFILE, errnos.EADDRNOTAVAIL):
            why = f"a limit stopped it, not the server: {os.strerror(code)} after {joined['opened']} phones of a client"
        else:
            why = (f"the server stopped it: {joined['failed']} {os.strerror(code) if code else ''} after "
                   f"{joined['opened']} phones of a client")
        return {"stopped": why}
    time.sleep(1.0)
    rss_after = proc_rss(server.proc.pid)
    own = lambda: run_time([server.proc.pid] + softirqd)
    idle_own0, idle_busy0 = own(), idle_times()
    time.sleep(2.0)
    idle_own, idle_busy1 = own() - idle_own0, idle_times()
    idle_busy = busy(idle_busy0, idle_busy1, cores["server"])
    for p in clients.procs:
        p.stdin.write("reset\n")
        p.stdin.flush()
    time.sleep(0.2)
    waited0 = run_time([server.proc.pid], 1)
    # KELVANE_FANOUT_PERF=FOLDER: a profile of the server over the events, one file a run.
    profile = None
    if os.environ.get("KELVANE_FANOUT_PERF"):
        folder = os.environ["KELVANE_FANOUT_PERF"]
        os.makedirs(folder, exist_ok=True)
        out = os.path.join(folder, tag.replace(" ", "-").replace("=", "") + ".data")
        profile = subprocess.Popen(["perf", "record", "-q", "-g", "-F", "999", "-o", out, "-p", str(server.proc.pid)],
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    # KELVANE_FANOUT_COUNT=FOLDER: system calls, context switches and migrations of the server
    # over the events (`perf stat`), one file a run: counts say where two servers differ when
    # their profiles look alike.
    counter = None
    if os.environ.get("KELVANE_FANOUT_COUNT"):
        folder = os.environ["KELVANE_FANOUT_COUNT"]
        os.makedirs(folder, exist_ok=True)
        out = os.path.join(folder, tag.replace(" ", "-").replace("=", "") + ".txt")
        counted = ["context-switches", "cpu-migrations", "raw_syscalls:sys_enter"] + [
            "syscalls:sys_enter_" + name for name in COUNTED_CALLS]
        # Sends the socket refused in part or whole (returned less than asked cannot be told
        # here; a refusal can): each one queues a frame and waits for room.
        refused = []
        for name in ("sendto", "sendmsg"):
            refused += ["-e", f"syscalls:sys_exit_{name}", "--filter", "ret < 0"]
        counter = subprocess.Popen(["perf", "stat", "-x", ",", "-o", out, "-e", ",".join(counted)] + refused +
                                   ["-p", str(server.proc.pid)],
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # The phones' side too: a server whose sends reach a phone closer together lets it
        # read several in one wake-up, so its clients' busy time is not the same for all servers.
        client_out = out[:-4] + "-clients.txt"
        client_counter = subprocess.Popen(
            ["perf", "stat", "-x", ",", "-o", client_out, "-e",
             "context-switches,raw_syscalls:sys_enter,syscalls:sys_enter_epoll_wait,"
             "syscalls:sys_enter_recvfrom,syscalls:sys_enter_read",
             "-p", ",".join(str(p.pid) for p in clients.procs)],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(0.3)
        tcp0, modes0 = tcp_counts(), user_and_system(server.proc.pid)
    cpu0, own0, busy0 = proc_cpu(server.proc.pid), own(), idle_times()
    pad = "w" * 200
    start = time.monotonic()
    events = int(seconds * rate)
    per_language = [0] * len(LANGS)
    for i in range(events):
        target = start + i / rate
        delay = target - time.monotonic()
        if delay > 0:
            time.sleep(delay)
        text = f"ts={time.monotonic_ns()} " + pad
        per_language[i % len(LANGS)] += 1
        server.send({"cmd": "translation", "seq": i + 1, "language": LANGS[i % len(LANGS)], "text": text[:200]})
    last_sent = time.monotonic()
    # Every message delivered, or the bound: the server's CPU is read only then.
    readers = [r["readersPerLanguage"] for r in clients.ask("report")]
    expected = sum(n * k for counts in readers for n, k in zip(counts, per_language))
    while True:
        delivered = sum(a["messages"] for a in clients.ask("count"))
        waited = time.monotonic() - last_sent
        if delivered >= expected or waited >= DELIVERY_BOUND_S:
            break
        time.sleep(0.02)
    cpu, server_own, busy1 = proc_cpu(server.proc.pid) - cpu0, own() - own0, idle_times()
    if profile:
        profile.send_signal(2)
        profile.wait()
    if counter:
        for c in (counter, client_counter):
            c.send_signal(2)
            c.wait()
        with open(out, "a") as f:
            f.write(f"# messages,{sum(a['messages'] for a in clients.ask('count'))}\n# events,{events}\n")
            tcp1, modes1 = tcp_counts(), user_and_system(server.proc.pid)
            f.write(f"# user s,{modes1[0] - modes0[0]:.2f}\n# system s,{modes1[1] - modes0[1]:.2f}\n")
            for key in sorted(tcp1):
                if tcp1[key] != tcp0.get(key, 0):
                    f.write(f"# {key},{tcp1[key] - tcp0.get(key, 0)}\n")
    waited_for_core = run_time([server.proc.pid], 1) - waited0
    window = busy1[0] - busy0[0]
    server_busy = busy(busy0, busy1, cores["server"])
    client_busy = busy(busy0, busy1, cores["client"])
    others_busy = busy(busy0, busy1, others) / (window * len(others)) if others else 0.0
    reports = clients.ask("report")
    latencies = array.array("I")
    with tempfile.TemporaryDirectory() as folder:
        for i, p in enumerate(clients.procs):
            path = os.path.join(folder, f"{i}.bin")
            p.stdin.write(f"latencies {path}\n")
            p.stdin.flush()
            n = json.loads(p.stdout.readline())["written"]
            with open(path, "rb") as f:
                latencies.fromfile(f, n)
    clients.close()
    server.close()
    ordered = sorted(latencies)
    messages = sum(r["messages"] for r in reports)
    return {
        "join": joined["joinSeconds"],
        "bytesPerPhone": max(0, rss_after - rss_before) / (phones + stalled),
        "p50": percentile(ordered, 0.5),
        "p99": percentile(ordered, 0.99),
        "max": percentile(ordered, 1.0),
        "busy": server_busy,
        "own": server_own,
        # Seconds the server's threads were ready to run and waited for one of its cores.
        "waitedForCore": waited_for_core,
        "cpu": cpu,
        "clientBusy": client_busy,
        "clientCPU": sum(r["clientCPU"] for r in reports),
        "othersBusy": others_busy,
        "serverCoresTaken": before.get("server", 0.0),
        "clientCoresTaken": before.get("client", 0.0),
        "othersTaken": before.get("others", 0.0),
        "load": os.getloadavg()[0],
        "wait": waited,
        "lost": max(0, expected - messages),
        "usPerMessage": server_busy / messages * 1e6 if messages else float("nan"),
        "ownUsPerMessage": server_own / messages * 1e6 if messages else float("nan"),
        # Busy core-seconds a second per idle phone, in microseconds.
        "idleUsPerPhoneSecond": idle_busy / 2.0 / (phones + stalled) * 1e6,
        "idleOwnUsPerPhoneSecond": idle_own / 2.0 / (phones + stalled) * 1e6,
    }


def median(runs, key):
    return statistics.median(r[key] for r in runs)


def spread(runs, key, digits=1):
    values = [r[key] for r in runs]
    if len(values) == 1:
        return f"{values[0]:.{digits}f}"
    return f"{statistics.median(values):.{digits}f} ({min(values):.{digits}f}–{max(values):.{digits}f})"


def main():
    cfg = json.loads(sys.argv[1])
    sizes, reps, seconds, rate = cfg["sizes"], cfg["repeat"], cfg["seconds"], cfg["rate"]
    servers = cfg["servers"]
    names = [n for n, _ in servers]
    cores = {"server": cpu_list(cfg["serverCPUs"]), "client": cpu_list(cfg["clientCPUs"])}
    rows = cfg.get("rows", ROWS)
    fd_limit = resource.getrlimit(resource.RLIMIT_NOFILE)[0]
    print(f"# descriptors: soft limit {fd_limit}, hard {resource.getrlimit(resource.RLIMIT_NOFILE)[1]}; "
          f"server cores {cfg['serverCPUs']}, client cores {cfg['clientCPUs']} (one client each), niceness {os.nice(0)}; "
          f"load average {os.getloadavg()[0]:.2f} {os.getloadavg()[1]:.2f} {os.getloadavg()[2]:.2f}", flush=True)
    results = {}  # (phones, row, name, stalled) -> [run per repetition]
    stopped = []
    ran_sizes = []
    for phones in sizes:
        if phones // len(cores["client"]) + 2 + SPARE_FDS > fd_limit or phones + 1 + SPARE_FDS > fd_limit:
            line = f"{phones} phones: the descriptor limit ({fd_limit} a process) stops this run, not the server"
            print(f"# {line}", flush=True)
            stopped.append(line)
            continue
        ran_sizes.append(phones)
        # The servers and rows take turns within each repetition, so a busy moment of the
        # machine falls on all of them alike.
        for rep in range(reps):
            for row in rows:
                set_rps(cores["client"] if row == "steered" else [])
                for name, argv in servers:
                    # The stalled phone is tried with our server at the largest size only.
                    for stalled in ((0, 1) if phones == max(sizes) and name == "ours" else (0,)):
                        tag = f"{phones} {row} {name} stalled={stalled} run {rep + 1}"
                        r = run_once(name, argv, phones, seconds, rate, cfg["client"], cores, stalled, tag)
                        if "stopped" in r:
                            print(f"# {tag}: {r['stopped']}", flush=True)
                            stopped.append(f"{phones} phones, {row}, {name}: {r['stopped']}")
                            continue
                        r["rep"] = rep + 1
                        results.setdefault((phones, row, name, stalled), []).append(r)
                        print(f"# {tag}: {json.dumps({k: round(v, 4) if isinstance(v, float) else v for k, v in r.items()})}",
                              flush=True)
    set_rps([])
    print(f"# load average after: {os.getloadavg()[0]:.2f} {os.getloadavg()[1]:.2f} {os.getloadavg()[2]:.2f}")

    def got(phones, row, name, stalled=0):
        return results.get((phones, row, name, stalled), [])

    def best_floor(phones, row, rep, key):
        """The cheaper floor by `key` in the same repetition: (name, run)."""
        floors = [(n, r) for n in FLOORS for r in got(phones, row, n) if r["rep"] == rep]
        return min(floors, key=lambda f: f[1][key]) if floors else (None, None)

    def vs(ours, other, key):
        return f"{ours[key] / other[key]:.2f}" if ours and other and other[key] else "-"

    def per_client(run):
        """Own CPU over the client cores' busy time: the same clients take the same messages from
        every server, so their cost follows the machine's speed of that moment, which moves every
        server's figure by up to 40 % from run to run."""
        return run["own"] / run["clientBusy"] if run["clientBusy"] else float("inf")

    def vs_per_client(ours, phones, row, rep):
        floors = [(n, r) for n in FLOORS for r in got(phones, row, n) if r["rep"] == rep]
        if not ours or not floors:
            return "-"
        name, floor = min(floors, key=lambda f: per_client(f[1]))
        return f"{per_client(ours) / per_client(floor):.2f} ({name.split()[1]})"

    print()
    print(f"Medians (lowest–highest) of {reps} repetition(s), {seconds:g} s of events, the CPU counted from the first "
          "event until every phone had every message. cores: busy core-seconds of the server's cores (wall time less "
          "idle, whatever ran there); own: the scheduler's exact run time of the server's threads and of its cores' "
          "ksoftirqd (the figure when other work shares the cores); ticks: the process's CPU as the tick samples it.")
    print()
    print("| phones | row | server | p99 ms | own CPU s | cores busy s | ticks s | wait after the last event s | lost "
          "| µs own a message | µs cores a message | µs own a second per idle phone | bytes per idle phone "
          "| join time for all | client cores busy s | server's threads waited for a core s |")
    print("|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|")
    for phones in ran_sizes:
        for row in rows:
            for name in names:
                runs = got(phones, row, name)
                if not runs:
                    continue
                print(f"| {phones} | {row} | {name} | {spread(runs, 'p99')} | {spread(runs, 'own', 2)} | "
                      f"{spread(runs, 'busy', 2)} | {spread(runs, 'cpu', 2)} | {spread(runs, 'wait', 2)} | "
                      f"{median(runs, 'lost'):.0f} | {spread(runs, 'ownUsPerMessage', 2)} | "
                      f"{spread(runs, 'usPerMessage', 2)} | {median(runs, 'idleOwnUsPerPhoneSecond'):.3f} | "
                      f"{median(runs, 'bytesPerPhone'):.0f} | {median(runs, 'join'):.3f} s | {spread(runs, 'clientBusy', 2)} | "
                      f"{spread(runs, 'waitedForCore', 2)} |")

    # Every repetition on its own line: the runs in a row with the machine's load in each.
    print()
    print("Each repetition: load is the 1-minute load average at its end, then the share of the server cores, the "
          "client cores and the other cores that other work took in the second before each run (mean of its runs); "
          "per server p99 ms / own s / cores s; the floor is the cheaper floor in the same repetition, by each figure; "
          "by the clients' cost: each server's own CPU over its client cores' busy time, ours over the cheaper floor's.")
    for phones in ran_sizes:
        for row in rows:
            print()
            print(f"{phones} phones, {row}:")
            print()
            print("| run | load | " + " | ".join(f"{n}" for n in names) +
                  " | ours ÷ floor (own; cores) | ours ÷ floor by the clients' cost | ours ÷ Bun (own; cores) | lost (" +
                  " / ".join(names) + ") | ours p99, one phone stalled |")
            print("|---|---|" + "---|" * len(names) + "---|---|---|---|---|")
            for rep in range(1, reps + 1):
                of = {n: next((r for r in got(phones, row, n) if r["rep"] == rep), None) for n in names}
                present = [r for r in of.values() if r]
                if not present:
                    continue
                taken = lambda key: statistics.mean(r[key] for r in present) * 100
                load = (f"{max(r['load'] for r in present):.1f}; {taken('serverCoresTaken'):.0f} / "
                        f"{taken('clientCoresTaken'):.0f} / {taken('othersTaken'):.0f} %")
                cells = [f"{r['p99']:.1f} / {r['own']:.2f} / {r['busy']:.2f}" if r else "-" for r in of.values()]
                ours = of.get("ours")
                by_own, by_cores = best_floor(phones, row, rep, "own"), best_floor(phones, row, rep, "busy")
                vs_floor = "-"
                if ours and by_own[1]:
                    vs_floor = (f"{vs(ours, by_own[1], 'own')} ({by_own[0].split()[1]}); "
                                f"{vs(ours, by_cores[1], 'busy')} ({by_cores[0].split()[1]})")
                vs_bun = f"{vs(ours, of.get('Bun'), 'own')}; {vs(ours, of.get('Bun'), 'busy')}"
                lost = " / ".join(f"{r['lost']:.0f}" if r else "-" for r in of.values())
                st = next((r for r in got(phones, row, "ours", 1) if r["rep"] == rep), None)
                stalled_p99 = f"{st['p99']:.1f}" if st else "-"
                print(f"| {rep} | {load} | " + " | ".join(cells) +
                      f" | {vs_floor} | {vs_per_client(ours, phones, row, rep)} | {vs_bun} | {lost} | {stalled_p99} |")

    # The targets at the largest size that ran, on each row.
    if ran_sizes:
        phones = ran_sizes[-1]
        print()
        print("| target | row | ours, each repetition | met in every repetition |")
        print("|---|---|---|---|")
        for row in rows:
            ours = got(phones, row, "ours")
            if not ours:
                continue
            p99s = [r["p99"] for r in ours]
            print(f"| FanoutPeers/{phones} p99 ≤ {TARGET_P99_MS} ms | {row} | {', '.join(f'{p:.1f}' for p in p99s)} "
                  f"| {'yes' if max(p99s) <= TARGET_P99_MS else 'no'} |")
            losts = [r["lost"] for r in ours]
            print(f"| FanoutPeers/{phones} nothing lost | {row} | {', '.join(f'{l:.0f}' for l in losts)} "
                  f"| {'yes' if max(losts) == 0 else 'no'} |")
            for key, what in (("own", "own CPU"), ("busy", "cores' busy time")):
                shares = []
                for r in ours:
                    _, floor = best_floor(phones, row, r["rep"], key)
                    if floor and floor[key]:
                        shares.append(r[key] / floor[key])
                if shares:
                    print(f"| FanoutPeers/{phones} {what} ≤ {TARGET_OF_FLOOR}× the cheaper floor's | {row} | "
                          f"{', '.join(f'{x:.2f}×' for x in shares)} | {'yes' if max(shares) <= TARGET_OF_FLOOR else 'no'} |")

        # Larger congregations on two cores, from the steered row: what a phone on a network costs.
        ours = got(phones, "steered", "ours")
        if ours:
            print()
            print(f"{ESTIMATE_PHONES} phones on the server's cores, from the steered row at {phones} phones "
                  "(lowest–highest of the repetitions):")
            print()
            print("| figure | µs a message | µs a second per idle phone | messages a second per phone | cores for the "
                  "messages | cores for the idle phones | cores in all |")
            print("|---|---|---|---|---|---|---|")
            for key, idle_key, what in (("ownUsPerMessage", "idleOwnUsPerPhoneSecond", "own"),
                                        ("usPerMessage", "idleUsPerPhoneSecond", "cores")):
                per_message = [r[key] for r in ours]
                per_idle = [r[idle_key] for r in ours]
                for per_phone in (rate / len(LANGS), SERMON_RATE):
                    lo = ESTIMATE_PHONES * per_phone * min(per_message) / 1e6
                    hi = ESTIMATE_PHONES * per_phone * max(per_message) / 1e6
                    ilo = ESTIMATE_PHONES * min(per_idle) / 1e6
                    ihi = ESTIMATE_PHONES * max(per_idle) / 1e6
                    print(f"| {what} | {min(per_message):.2f}–{max(per_message):.2f} | "
                          f"{min(per_idle):.3f}–{max(per_idle):.3f} | {per_phone:g} | {lo:.2f}–{hi:.2f} | "
                          f"{ilo:.3f}–{ihi:.3f} | {lo + ilo:.2f}–{hi + ihi:.2f} |")
    for line in stopped:
        print(f"stopped: {line}")


if __name__ == "__main__":
    main()
