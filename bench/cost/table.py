#!/usr/bin/env python3
"""The cost table from bench/cost/cost.py's rows (JSON lines): per component its share of a
core, as percent, for each (languages, phones) in the file; the last row of each pair counts.

A component's figure is the CPU of its own threads (from /proc) plus, where its work runs on the
two runtime threads, the runtime threads' CPU times the component's part of the runtime
threads' sampled stacks (perf, in the window after). Printed as "own + runtime" where both
are there.

  table.py build/cost/cpu.jsonl
"""
import json
import sys

# component -> (thread groups of its own, runtime part)
COMPONENTS = [
    ("recognizer (PocketSphinx)", ["recognizer"], "recognizer (session side)"),
    ("sound gate", ["gate"], "gate"),
    ("speaker analysis", ["speaker analysis"], "speaker analysis"),
    ("translation coordinator (test translator)", [], "translation coordinator"),
    ("lanes (espeak voice, tempo)", ["lanes"], "lanes"),
    ("HLS (AAC, segments)", ["HLS"], "HLS"),
    ("fan-out", ["fan-out (network loops)"], "fan-out"),
    ("recording", ["recording"], "recording"),
    ("replay input (FFmpeg decoding)", ["replay input"], None),
    ("runtime threads, rest", [], "other"),
]


def is_unnamed(group):
    return group == "pools started from the runtime" or group.startswith("other: kelvane")


def unnamed_cpu(r):
    return sum(v for g, v in r["groups"].items() if is_unnamed(g))


def main():
    rows = {}
    for line in open(sys.argv[1]):
        line = line.strip()
        if line:
            r = json.loads(line)
            rows[(r["languages"], r["phones"])] = r
    keys = sorted(rows)
    head = "| component | " + " | ".join(f"{l} lang, {p} phones" for l, p in keys) + " |"
    print(head)
    print("|" + "---|" * (len(keys) + 1))
    for name, groups, part in COMPONENTS:
        cells = []
        for k in keys:
            r = rows[k]
            own = sum(r["groups"].get(g, 0.0) for g in groups)
            runtime = r["groups"].get("runtime threads", 0.0)
            split = r.get("runtime_split", {})
            parts = split.get("parts", {})
            shared = runtime * parts.get(part, 0.0) / 100 if part else 0.0
            # Unnamed threads (the runtime's pools, the fan-out's sender) by their samples too.
            if split.get("unnamed") and part:
                shared += unnamed_cpu(r) * split["unnamed"]["parts"].get(part, 0.0) / 100
            if groups and part and shared >= 0.05:
                cells.append(f"{own:.1f} + {shared:.1f}")
            elif groups:
                cells.append(f"{own:.1f}")
            else:
                cells.append(f"{shared:.1f}")
        print(f"| {name} | " + " | ".join(cells) + " |")
    known = {g for _, gs, _ in COMPONENTS for g in gs} | {"runtime threads"}

    def other(r):
        sampled = bool(r.get("runtime_split", {}).get("unnamed"))
        return sum(v for g, v in r["groups"].items() if g not in known and not (sampled and is_unnamed(g)))

    def unnamed_rest(r):
        split = r.get("runtime_split", {})
        if not split.get("unnamed"):
            return 0.0
        return unnamed_cpu(r) * split["unnamed"]["parts"].get("other", 0.0) / 100

    print("| unnamed threads, rest | " + " | ".join(f"{unnamed_rest(rows[k]):.1f}" for k in keys) + " |")
    print("| other threads | " + " | ".join(f"{other(rows[k]):.1f}" for k in keys) + " |")
    print("| **runtime threads (2)** | " + " | ".join(
        f"{rows[k]['groups'].get('runtime threads', 0.0):.1f}" for k in keys) + " |")
    print("| **whole process** | " + " | ".join(f"**{rows[k]['total']:.1f}**" for k in keys) + " |")
    print("| RSS at the end (MB) | " + " | ".join(f"{rows[k]['rss_mb']:.0f}" for k in keys) + " |")
    print("| sentences / translations in the window | " + " | ".join(
        f"{rows[k]['work']['sentences']} / {rows[k]['work']['translations']}" for k in keys) + " |")
    print("| perf samples on the runtime threads | " + " | ".join(
        str(rows[k].get("runtime_split", {}).get("samples", "—")) for k in keys) + " |")
    print("| load average (start, end) | " + " | ".join(
        f"{rows[k]['load'][0]:.1f}, {rows[k]['load'][1]:.1f}" for k in keys) + " |")
    others = sorted({g for k in keys for g in rows[k]["groups"] if g not in known})
    if others:
        print("\nother threads: " + ", ".join(others))


if __name__ == "__main__":
    main()
