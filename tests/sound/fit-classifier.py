#!/usr/bin/env python3
"""Fits the sound classifier's logistic model on the fixtures and writes them as constants.

    tests/sound/fit-classifier.py FEATURE_TOOL FIXTURES... [--write src/platform/sound/SpectralSoundWeights.hpp]

Then `scripts/format`, which lays the constants out in the house style.

Each FIXTURES folder has a manifest.tsv naming each clip's class and split (and, in the real
corpus, its source): one made by tests/sound/make-fixtures.py (synthetic speech, singing and
music with their mixtures) and one by tests/sound/real-corpus.py (recordings that Debian
packages ship, with room noise and clapping). FEATURE_TOOL is the `sound_features` program of
the bench build (`cmake --preset bench && cmake --build --preset bench --target sound_features`),
which prints the classifier's features per 1.5 s window, so the fitted model sees exactly what
the C++ code computes. Fits on the "train" splits only and prints, for every folder's held-out
"test" split, what each class of window is heard as.

The model is a small network (one tanh layer of --hidden units, then a softmax over the six
fixture classes: speech, speech over music, singing, singing over music, music, quiet) on the
standardised features. Each class is
weighted by the inverse of its share, each clip by the inverse square root of its windows (so a
long recording does not outvote the other speakers) and each real recording `--real-weight`
times a synthetic one; the classifier adds the class probabilities up into its three
confidences (speech = speech + speech over music, and so on). The synthetic fitting clips count
once more from 0.5 s and from 1 s on, so windows meet their notes and syllables elsewhere.
"""
import argparse
import os
import subprocess
import sys
import tempfile
import textwrap
import wave

import numpy as np

# Which of the three confidences each fixture class should raise.
TARGETS = {
    "speech": (1, 0, 0),
    "speechmusic": (1, 0, 1),
    "singing": (0, 1, 0),
    "singingmusic": (0, 1, 1),
    "music": (0, 0, 1),
    "quiet": (0, 0, 0),
}
SILENT_LEVEL = -65.0  # SpectralSoundClassifier::silentLevel
LEVEL = 15  # SpectralSoundClassifier::levelFeature


def shifted(folders, seconds, out):
    """The synthetic fitting clips again from `seconds` on, as a folder of their own: the
    fixtures are short, and windows that start elsewhere in a note or syllable teach what a
    window at a clip's edge looks like."""
    rows = []
    for folder in folders:
        lines = open(os.path.join(folder, "manifest.tsv")).read().splitlines()
        if any(len(line.split("\t")) > 3 for line in lines):
            continue
        for line in lines:
            name, cls, split = line.split("\t")
            if split != "train":
                continue
            with wave.open(os.path.join(folder, name + ".wav")) as w:
                data = w.readframes(w.getnframes())
            for shift in seconds:
                copy = f"{name}-from{int(shift * 1000)}ms"
                with wave.open(os.path.join(out, copy + ".wav"), "wb") as w:
                    w.setnchannels(1)
                    w.setsampwidth(2)
                    w.setframerate(16000)
                    w.writeframes(data[int(shift * 16000) * 2:])
                rows.append(f"{copy}\t{cls}\t{split}\n")
    with open(os.path.join(out, "manifest.tsv"), "w") as f:
        f.writelines(rows)
    return out


def load(tool, folders):
    manifest = {}
    files = []
    for folder in folders:
        with open(os.path.join(folder, "manifest.tsv")) as f:
            for line in f:
                parts = line.rstrip("\n").split("\t")
                path = os.path.join(folder, parts[0] + ".wav")
                # Four columns: the real corpus, whose last names its source.
                manifest[path] = (parts[1], parts[2], len(parts) > 3, os.path.basename(folder.rstrip("/")))
                files.append(path)
    out = subprocess.run([tool, *files], check=True, capture_output=True, text=True).stdout.splitlines()
    header = out[0].split("\t")
    names = header[2:-3]
    rows = []
    for line in out[1:]:
        parts = line.split("\t")
        cls, split, real, folder = manifest[parts[0]]
        name = os.path.splitext(os.path.basename(parts[0]))[0]
        rows.append(dict(name=name, cls=cls, split=split, real=real, folder=folder,
                         x=[float(v) for v in parts[2:2 + len(names)]]))
    return names, rows


def fit_network(z, y, weight, classes, hidden, l2, steps=3000, rate=0.01, seed=0):
    """Adam on the weighted, L2-regularised multinomial log-loss of one tanh hidden layer."""
    g = np.random.default_rng(seed)
    n, d = z.shape
    params = [g.standard_normal((d, hidden)) / np.sqrt(d), np.zeros(hidden),
              g.standard_normal((hidden, classes)) / np.sqrt(hidden), np.zeros(classes)]
    onehot = np.eye(classes)[y]
    sample = (weight / weight.mean())[:, None]
    first = [np.zeros_like(p) for p in params]
    second = [np.zeros_like(p) for p in params]
    for t in range(1, steps + 1):
        w1, b1, w2, b2 = params
        h = np.tanh(z @ w1 + b1)
        d2 = (probabilities(h @ w2 + b2) - onehot) * sample / n
        dh = (d2 @ w2.T) * (1 - h * h)
        grads = [z.T @ dh + l2 * w1, dh.sum(0), h.T @ d2 + l2 * w2, d2.sum(0)]
        for i, grad in enumerate(grads):
            first[i] = 0.9 * first[i] + 0.1 * grad
            second[i] = 0.999 * second[i] + 0.001 * grad * grad
            params[i] -= rate * (first[i] / (1 - 0.9 ** t)) / (np.sqrt(second[i] / (1 - 0.999 ** t)) + 1e-8)
    return params


def probabilities(logits):
    logits = logits - logits.max(axis=1, keepdims=True)
    e = np.exp(logits)
    return e / e.sum(axis=1, keepdims=True)


def scores(x, model):
    mean, scale, (w1, b1, w2, b2) = model
    z = (x - mean) / scale
    p = probabilities(np.tanh(z @ w1 + b1) @ w2 + b2)
    t = np.array([TARGETS[c] for c in TARGETS], dtype=float)  # classes x confidences
    return p @ t


LABELS = ["speech", "speechmusic", "singing", "music", "quiet"]


def heard(s):
    """What SoundGate::current would say of one window alone."""
    speech, singing, music = s
    is_singing = singing >= 0.5 and speech <= singing
    if speech >= 0.5 and not is_singing:
        return "speechmusic" if music >= 0.5 else "speech"
    if is_singing:
        return "singing"
    return "music" if music >= 0.5 else "quiet"


def group(row):
    """The row's class, with the real corpus' quiet split into noise and clapping."""
    if row["cls"] == "quiet" and row["real"]:
        return "clapping" if any(k in row["name"] for k in ("clap", "applause", "cheer")) else "noise"
    return row["cls"]


def report(rows, s, title, verbose=False):
    """A confusion table: per class of window, the share heard as each label."""
    table = {}
    clips = {}
    for row, score in zip(rows, s):
        label = heard(score)
        table.setdefault(group(row), {}).setdefault(label, 0)
        table[group(row)][label] += 1
        clips.setdefault(row["name"], {}).setdefault(label, 0)
        clips[row["name"]][label] += 1
    print(title)
    print(f"  {'class':13s} {'windows':>7s} " + " ".join(f"{label:>11s}" for label in LABELS))
    for cls in ["speech", "speechmusic", "singing", "singingmusic", "music", "quiet", "noise", "clapping"]:
        counts = table.get(cls, {})
        total = sum(counts.values())
        if total:
            print(f"  {cls:13s} {total:7d} " + " ".join(f"{100 * counts.get(l, 0) / total:10.1f}%" for l in LABELS))
    if verbose:
        for name in sorted(clips):
            total = sum(clips[name].values())
            print(f"    {name:45s} {total:4d} " +
                  " ".join(f"{l}={100 * n / total:.0f}" for l, n in clips[name].items()))
    return table


def write_header(path, names, model, held_out):
    mean, scale, (w1, b1, w2, b2) = model

    def arr(v):
        return "{" + ", ".join(f"{x:.9g}" for x in v) + "}"

    lines = [
        "#pragma once",
        "",
        "// Written by tests/sound/fit-classifier.py from the fixtures of tests/sound/make-fixtures.py",
        "// and the recordings of tests/sound/real-corpus.py (training splits only); do not edit by",
        "// hand. Features in the order of",
        *("// " + line for line in textwrap.wrap("SpectralSoundClassifier::featureNames: " + ", ".join(names) + ".", 96)),
        "// Held-out real recordings, share of windows heard as:",
        *(f"//   {cls}: " + ", ".join(f"{label} {share * 100:.1f} %" for label, share in held_out[cls])
          for cls in held_out),
        "",
        "#include <array>",
        "#include <cstddef>",
        "",
        "namespace kelvane::spectral_weights {",
        "",
        f"inline constexpr std::size_t features = {len(names)};",
        f"inline constexpr std::size_t hidden = {len(b1)};",
        "",
        "struct HiddenUnit {",
        "    double bias;",
        "    std::array<double, features> weights;",
        "};",
        "",
        "struct ClassWeights {",
        "    double bias;",
        "    std::array<double, hidden> weights;",
        "    // The confidences the class counts towards: speech, singing, music.",
        "    std::array<double, 3> counts;",
        "};",
        "",
        "inline constexpr std::array<double, features> mean = " + arr(mean) + ";",
        "inline constexpr std::array<double, features> scale = " + arr(scale) + ";",
        "inline constexpr std::array<HiddenUnit, hidden> units = {{",
        *(f"    {{{b1[j]:.9g}, {arr(w1[:, j])}}}," for j in range(len(b1))),
        "}};",
        f"inline constexpr std::array<ClassWeights, {len(TARGETS)}> classes = {{{{",
    ]
    for k, cls in enumerate(TARGETS):
        lines.append(f"    // {cls}")
        lines.append(f"    {{{b2[k]:.9g}, {arr(w2[:, k])}, {arr(TARGETS[cls])}}},")
    lines += ["}};", "", "} // namespace kelvane::spectral_weights", ""]
    with open(path, "w") as f:
        f.write("\n".join(lines))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("tool")
    parser.add_argument("fixtures", nargs="+")
    parser.add_argument("--write")
    parser.add_argument("--l2", type=float, default=1e-3)
    parser.add_argument("--real-weight", type=float, default=3.0)
    parser.add_argument("--hidden", type=int, default=32)
    # No package ships singing to fit on, so the synthetic songs count more: a song let through
    # is on every phone, a sentence held back is one line missing.
    parser.add_argument("--song-weight", type=float, default=2.0)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--verbose", action="store_true")
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as tmp:
        names, rows = load(args.tool, args.fixtures + [shifted(args.fixtures, (0.5, 1.0), tmp)])
    level = names.index("level")
    if level != LEVEL:
        sys.exit("fit-classifier: the level feature moved")
    # Silent windows never reach the model (the classifier answers them with zeros).
    rows = [r for r in rows if r["x"][LEVEL] * 10 >= SILENT_LEVEL]
    train = [r for r in rows if r["split"] == "train"]
    if not train or not any(r["split"] == "test" for r in rows):
        sys.exit("fit-classifier: need both splits")
    x = np.array([r["x"] for r in train])
    mean = x.mean(axis=0)
    scale = x.std(axis=0)
    scale[scale < 1e-9] = 1
    # The level only tells silence (the classifier's own rule): the fixtures' levels are
    # chosen by the script, and a model that learnt them would follow the desk's fader.
    mean[LEVEL] = 0
    scale[LEVEL] = 1e9
    z = (x - mean) / scale
    labels = list(TARGETS)
    y = np.array([labels.index(r["cls"]) for r in train])
    per_class = {c: sum(1 for r in train if r["cls"] == c) for c in labels}
    per_clip = {}
    for r in train:
        per_clip[(r["folder"], r["name"])] = per_clip.get((r["folder"], r["name"]), 0) + 1
    song = {"singing": args.song_weight, "singingmusic": args.song_weight}
    weight = np.array([(args.real_weight if r["real"] else 1.0) * song.get(r["cls"], 1.0) / per_class[r["cls"]] /
                       np.sqrt(per_clip[(r["folder"], r["name"])]) for r in train])
    model = (mean, scale, fit_network(z, y, weight, len(labels), args.hidden, args.l2, seed=args.seed))

    def predict(rs):
        return scores(np.array([r["x"] for r in rs]), model)

    held_out = {}
    for folder in dict.fromkeys(r["folder"] for r in rows):
        for split in ("train", "test"):
            part = [r for r in rows if r["folder"] == folder and r["split"] == split]
            if not part:
                continue
            table = report(part, predict(part), f"{folder}, {split} split",
                           args.verbose and split == "test")
            if split == "test" and part[0]["real"]:
                for cls, counts in table.items():
                    total = sum(counts.values())
                    held_out[cls] = [(l, counts.get(l, 0) / total) for l in LABELS if counts.get(l, 0)]
    if args.write:
        write_header(args.write, names, model, held_out)
        print(f"wrote {args.write}")


if __name__ == "__main__":
    main()
