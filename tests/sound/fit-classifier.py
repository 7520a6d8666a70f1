#!/usr/bin/env python3
"""Fits the sound classifier's logistic model on the fixtures and writes them as constants.

    tests/sound/fit-classifier.py FIXTURES FEATURE_TOOL [--write src/platform/sound/SpectralSoundWeights.hpp]

Then `scripts/format`, which lays the constants out in the house style.

FIXTURES is a folder made by tests/sound/make-fixtures.py (its manifest.tsv names each clip's
class and split); FEATURE_TOOL is the `sound_features` program of the bench build
(`cmake --preset bench && cmake --build --preset bench --target sound_features`), which prints
the classifier's features per 1.5 s window, so the fitted model sees exactly what the C++ code
computes. Fits on the "train" split only and prints the accuracy on the held-out "test" split:
speech against everything else, and singing against music among the windows that are either.

The model is a multinomial logistic regression over the six fixture classes (speech, speech over
music, singing, singing over music, music, quiet) on the standardised features, each class
weighted by the inverse of its share; the classifier adds the class probabilities up into its
three confidences (speech = speech + speech over music, and so on).
"""
import argparse
import os
import subprocess
import sys
import textwrap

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


def load(fixtures, tool):
    manifest = {}
    with open(os.path.join(fixtures, "manifest.tsv")) as f:
        for line in f:
            name, cls, split = line.rstrip("\n").split("\t")
            manifest[name] = (cls, split)
    files = [os.path.join(fixtures, n + ".wav") for n in sorted(manifest)]
    out = subprocess.run([tool, *files], check=True, capture_output=True, text=True).stdout.splitlines()
    header = out[0].split("\t")
    names = header[2:-3]
    rows = []
    for line in out[1:]:
        parts = line.split("\t")
        name = os.path.splitext(os.path.basename(parts[0]))[0]
        cls, split = manifest[name]
        rows.append((name, cls, split, [float(v) for v in parts[2:2 + len(names)]]))
    return names, rows


def fit_softmax(z, y, classes, l2, steps=6000, rate=0.5):
    """Gradient descent on the class-balanced, L2-regularised multinomial log-loss."""
    n, d = z.shape
    zb = np.hstack([np.ones((n, 1)), z])
    onehot = np.eye(classes)[y]
    balance = n / (classes * np.maximum(np.bincount(y, minlength=classes), 1))
    sample = balance[y][:, None]
    w = np.zeros((d + 1, classes))
    for _ in range(steps):
        p = probabilities(zb @ w)
        grad = zb.T @ ((p - onehot) * sample) / n
        grad[1:] += l2 * w[1:]
        w -= rate * grad
    return w


def probabilities(logits):
    logits = logits - logits.max(axis=1, keepdims=True)
    e = np.exp(logits)
    return e / e.sum(axis=1, keepdims=True)


def scores(x, model):
    mean, scale, w = model
    z = (x - mean) / scale
    p = probabilities(np.hstack([np.ones((len(z), 1)), z]) @ w)
    t = np.array([TARGETS[c] for c in TARGETS], dtype=float)  # classes x confidences
    return p @ t


def report(rows, s, title):
    cls = np.array([r[1] for r in rows])
    speech, singing = s[:, 0], s[:, 1]
    is_singing = (singing >= 0.5) & (speech <= singing)
    is_speech = (speech >= 0.5) & ~is_singing
    truth_speech = np.isin(cls, ["speech", "speechmusic"])
    a1 = np.mean(is_speech == truth_speech)
    sm = np.isin(cls, ["singing", "singingmusic", "music"])
    truth_sing = np.isin(cls, ["singing", "singingmusic"])
    a2 = np.mean(is_singing[sm] == truth_sing[sm])
    print(f"{title}: {len(rows)} windows; speech vs not speech {a1 * 100:.1f} %; singing vs music {a2 * 100:.1f} % "
          f"({sm.sum()} windows)")
    for c in TARGETS:
        m = cls == c
        if not m.any():
            continue
        print(f"  {c:13s} {m.sum():4d} windows: heard as speech {np.mean(is_speech[m]) * 100:5.1f} %, "
              f"singing {np.mean(is_singing[m]) * 100:5.1f} %, music>=0.5 {np.mean(s[m, 2] >= 0.5) * 100:5.1f} %")
    return a1, a2


def write_header(path, names, model, held_out):
    mean, scale, w = model

    def arr(v):
        return "{" + ", ".join(f"{x:.9g}" for x in v) + "}"

    lines = [
        "#pragma once",
        "",
        "// Written by tests/sound/fit-classifier.py from the fixtures of tests/sound/make-fixtures.py",
        "// (training split only); do not edit by hand. Features in the order of",
        *("// " + line for line in textwrap.wrap("SpectralSoundClassifier::featureNames: " + ", ".join(names) + ".", 96)),
        f"// Held-out fixtures: {held_out[0] * 100:.1f} % of windows right for speech against the rest,",
        f"// {held_out[1] * 100:.1f} % for singing against music.",
        "",
        "#include <array>",
        "#include <cstddef>",
        "",
        "namespace kelvane::spectral_weights {",
        "",
        f"inline constexpr std::size_t features = {len(names)};",
        "",
        "struct ClassWeights {",
        "    double bias;",
        "    std::array<double, features> weights;",
        "    // The confidences the class counts towards: speech, singing, music.",
        "    std::array<double, 3> counts;",
        "};",
        "",
        "inline constexpr std::array<double, features> mean = " + arr(mean) + ";",
        "inline constexpr std::array<double, features> scale = " + arr(scale) + ";",
        f"inline constexpr std::array<ClassWeights, {len(TARGETS)}> classes = {{{{",
    ]
    for k, cls in enumerate(TARGETS):
        lines.append(f"    // {cls}")
        lines.append(f"    {{{w[0, k]:.9g}, {arr(w[1:, k])}, {arr(TARGETS[cls])}}},")
    lines += ["}};", "", "} // namespace kelvane::spectral_weights", ""]
    with open(path, "w") as f:
        f.write("\n".join(lines))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("fixtures")
    parser.add_argument("tool")
    parser.add_argument("--write")
    parser.add_argument("--l2", type=float, default=1e-3)
    args = parser.parse_args()
    names, rows = load(args.fixtures, args.tool)
    # Silent windows never reach the model (the classifier answers them with zeros).
    rows = [r for r in rows if r[3][LEVEL] * 10 >= SILENT_LEVEL or r[1] == "quiet"]
    train = [r for r in rows if r[2] == "train"]
    test = [r for r in rows if r[2] == "test"]
    if not train or not test:
        sys.exit("fit-classifier: need both splits")
    audible = [r for r in train if r[3][LEVEL] * 10 >= SILENT_LEVEL]
    x = np.array([r[3] for r in audible])
    mean = x.mean(axis=0)
    scale = x.std(axis=0)
    scale[scale < 1e-9] = 1
    # The level only tells silence (the classifier's own rule): the fixtures' levels are
    # chosen by the script, and a model that learnt them would follow the desk's fader.
    mean[LEVEL] = 0
    scale[LEVEL] = 1e9
    z = (x - mean) / scale
    labels = list(TARGETS)
    y = np.array([labels.index(r[1]) for r in audible])
    model = (mean, scale, fit_softmax(z, y, len(labels), args.l2))

    def predict(rs):
        xs = np.array([r[3] for r in rs])
        s = scores(xs, model)
        silent = xs[:, LEVEL] * 10 < SILENT_LEVEL
        s[silent] = 0
        return s

    report(train, predict(train), "training split")
    held_out = report(test, predict(test), "held-out split")
    for k, cls in enumerate(labels):
        top = sorted(zip(names, model[2][1:, k]), key=lambda t: -abs(t[1]))[:4]
        print(f"  {cls}: " + ", ".join(f"{n} {v:+.2f}" for n, v in top))
    if args.write:
        write_header(args.write, names, model, held_out)
        print(f"wrote {args.write}")


if __name__ == "__main__":
    main()
