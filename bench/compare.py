#!/usr/bin/env python3
"""Two runs of the suite side by side: each benchmark's time (and with --counters its
counters) in the first and the second run and the ratio second / first.

Usage: bench/compare.py BEFORE AFTER [--counters] [--filter TEXT]
  BEFORE and AFTER: JSON files of --benchmark_out, or folders of bench/run's results
  (build/bench/results by default; copy it away before the second run).
  e.g. cp -r build/bench/results /tmp/before && bench/run && bench/compare.py /tmp/before build/bench/results

A ratio below 1 is faster (or a smaller counter). On a shared machine differences under the
spread of the repetitions (--benchmark_repetitions=3, whose median both runs use) are noise.
"""

import argparse
import json
import re
import sys
from pathlib import Path

TIME_UNITS = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}
# What Google Benchmark appends to a run's name for its options, as bench/run reads them.
OPTION_PARTS = re.compile(r"^(iterations:\d+|repeats:\d+|min_time:[0-9.]+|manual_time|real_time|process_time)$")


def load(path):
    """{run name: entry}, the median of the repetitions where there are any."""
    path = Path(path)
    files = sorted(path.glob("*.json")) if path.is_dir() else [path]
    if not files:
        sys.exit(f"bench/compare: no JSON results in {path}")
    runs, order = {}, []
    for file in files:
        with open(file, encoding="utf-8") as f:
            data = json.load(f)
        for entry in data.get("benchmarks", []):
            name = "/".join(p for p in entry.get("run_name", entry["name"]).split("/") if not OPTION_PARTS.match(p))
            if entry.get("run_type") == "aggregate" and entry.get("aggregate_name") != "median":
                continue
            if name not in runs:
                order.append(name)
            if name not in runs or entry.get("run_type") == "aggregate":
                runs[name] = entry
    return runs, order


def seconds(entry, key):
    return entry[key] * TIME_UNITS[entry.get("time_unit", "ns")]


def shown(value):
    for unit, scale in (("s", 1.0), ("ms", 1e-3), ("µs", 1e-6)):
        if abs(value) >= scale:
            return f"{value / scale:.3g} {unit}"
    return f"{value / 1e-9:.3g} ns"


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("before")
    p.add_argument("after")
    p.add_argument("--counters", action="store_true", help="compare the counters too")
    p.add_argument("--filter", default="", help="only benchmarks whose name contains this")
    args = p.parse_args()
    before, _ = load(args.before)
    after, order = load(args.after)
    rows = []
    for name in order:
        if args.filter not in name or name not in before:
            continue
        a, b = before[name], after[name]
        if a.get("error_occurred") or b.get("error_occurred"):
            rows.append((name, "time", "error" if a.get("error_occurred") else "", "error" if b.get("error_occurred") else "", ""))
            continue
        for key in ("real_time", "cpu_time"):
            x, y = seconds(a, key), seconds(b, key)
            rows.append((name, key, shown(x), shown(y), f"{y / x:.2f}" if x else "-"))
        if args.counters:
            standard = {"name", "run_name", "run_type", "repetitions", "repetition_index", "threads", "iterations",
                        "real_time", "cpu_time", "time_unit", "family_index", "per_family_instance_index",
                        "aggregate_name", "aggregate_unit", "label", "error_occurred", "error_message"}
            for key, y in b.items():
                if key in standard or not isinstance(y, (int, float)) or key not in a:
                    continue
                x = a[key]
                rows.append((name, key, f"{x:.4g}", f"{y:.4g}", f"{y / x:.2f}" if x else "-"))
    missing = [n for n in before if n not in after and args.filter in n]
    widths = [max([len(r[i]) for r in rows] + [len(h)]) for i, h in enumerate(("benchmark", "figure", "before", "after", "after/before"))]
    header = ("benchmark", "figure", "before", "after", "after/before")
    print("  ".join(h.ljust(w) for h, w in zip(header, widths)))
    for r in rows:
        print("  ".join(c.ljust(w) for c, w in zip(r, widths)).rstrip())
    for name in missing:
        print(f"{name}: only in {args.before}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
