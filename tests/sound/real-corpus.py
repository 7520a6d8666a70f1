#!/usr/bin/env python3
"""Cuts the sound classifier's real-audio corpus from recordings that Debian packages ship.

    tests/sound/real-corpus.py OUT

writes OUT/<name>.wav (16 kHz mono 16-bit) and OUT/manifest.tsv (name, class, split, source),
in the layout of tests/sound/make-fixtures.py, so tests/sound/fit-classifier.py takes both.
Nothing here is committed: scripts/install-deps installs the packages, and this script reads
them where they lie.

The split is by recording and, where a package has several, by speaker or composer: the
held-out split ("test") keeps the LibriVox reader, the German ktuberling speaker, the Csound
choir and whole music tracks that the fitting split ("train") never sees. The suite's
real-audio test (tests/platform/sound/SpectralSoundRealAudioTest.cpp) cuts its few seconds from
the same packages itself.

Room noise, clapping and applause made here (pink noise at -34 dBFS, hum and fan, hands
clapping) stand beside the packages' applause: a church is rarely silent, and the gate must
not take a clapping congregation for a preacher.
"""
import argparse
import glob
import os
import subprocess
import sys
import wave
import zlib
from concurrent.futures import ThreadPoolExecutor

import numpy as np

RATE = 16000
POCKETSPHINX = "/usr/share/pocketsphinx/test/data"
CODEC2 = "/usr/share/codec2/raw"
ALLISON = "/usr/share/asterisk/sounds/en_US_f_Allison"
KTUBERLING = "/usr/share/ktuberling/sounds"
CSOUND = "/usr/share/csoundqt/Examples/SourceMaterials"
DRASCULA = "/usr/share/scummvm/drascula/audio"
FROZEN = "/usr/share/games/frozen-bubble/snd"
CIRCUS = "/usr/share/games/circuslinux/data"

# The packages each source comes from, for the manifest and for a clear error when one is missing.
PACKAGES = {
    POCKETSPHINX: "pocketsphinx-testdata",
    CODEC2: "codec2-examples",
    ALLISON: "asterisk-core-sounds-en-wav",
    KTUBERLING: "ktuberling-data",
    CSOUND: "csoundqt-examples",
    DRASCULA: "drascula-music",
    FROZEN: "frozen-bubble-data",
    CIRCUS: "circuslinux-data",
}


def decode(path, raw_rate=None):
    """Any file ffmpeg reads (raw: 16-bit little-endian mono at raw_rate) as 16 kHz float mono."""
    cmd = ["ffmpeg", "-v", "error", "-nostdin"]
    if raw_rate:
        cmd += ["-f", "s16le", "-ar", str(raw_rate), "-ac", "1"]
    cmd += ["-i", path, "-ac", "1", "-ar", str(RATE), "-f", "f32le", "-"]
    out = subprocess.run(cmd, check=True, capture_output=True).stdout
    return np.frombuffer(out, dtype=np.float32).copy()


def write_wav(path, x):
    pcm = np.clip(np.round(x * 32767), -32768, 32767).astype("<i2")
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(pcm.tobytes())


def dbfs(x):
    return 10 * np.log10(np.mean(np.square(x, dtype=np.float64)) + 1e-20)


def at_level(x, level):
    """x scaled to `level` dB RMS below full scale, peaks kept below clipping."""
    x = x * 10 ** ((level - dbfs(x)) / 20)
    peak = np.max(np.abs(x)) if len(x) else 0
    return x * (0.99 / peak) if peak > 0.99 else x


def trim(x, threshold=-50):
    """Leading and trailing silence off (20 ms frames quieter than threshold)."""
    frames = len(x) // 320
    if frames == 0:
        return x
    e = 10 * np.log10(np.mean(x[:frames * 320].reshape(frames, 320) ** 2, axis=1) + 1e-20)
    loud = np.nonzero(e > threshold)[0]
    if len(loud) == 0:
        return x[:0]
    return x[loud[0] * 320:(loud[-1] + 1) * 320]


def joined(parts, gap_s, rng):
    """Words or prompts one after another with a speaker's pauses between them."""
    out = []
    for p in parts:
        out.append(p)
        out.append(np.zeros(int(RATE * rng.uniform(gap_s * 0.6, gap_s * 1.4)), dtype=np.float32))
    return np.concatenate(out) if out else np.zeros(0, dtype=np.float32)


def pink(n, g):
    white = np.fft.rfft(g.standard_normal(n))
    f = np.fft.rfftfreq(n, 1 / RATE)
    white[1:] /= np.sqrt(f[1:])
    white[0] = 0
    return np.fft.irfft(white, n).astype(np.float32)


def room(seconds, g, kind):
    n = int(seconds * RATE)
    t = np.arange(n) / RATE
    if kind == "pink":
        return at_level(pink(n, g), -34)
    if kind == "hum":
        # Mains hum with its harmonics, under a little hiss: an amplifier left open.
        base = g.choice([50.0, 60.0])
        x = sum(np.sin(2 * np.pi * base * h * t + g.uniform(0, 6)) / h for h in range(1, 6))
        return at_level(x + 0.3 * pink(n, g), g.uniform(-45, -32))
    # A fan or air conditioning: rumble with a slow swell.
    brown = np.cumsum(g.standard_normal(n)) / 300
    brown -= np.convolve(brown, np.ones(801) / 801, mode="same")
    swell = 1 + 0.3 * np.sin(2 * np.pi * g.uniform(0.05, 0.3) * t)
    return at_level(brown * swell + 0.02 * pink(n, g), g.uniform(-40, -28))


def clapping(seconds, g, hands):
    """`hands` people clapping: each a train of short, bright noise bursts at 2 to 5 a second."""
    n = int(seconds * RATE)
    x = np.zeros(n + RATE, dtype=np.float64)
    for _ in range(hands):
        rate = g.uniform(2, 5)
        t = g.uniform(0, 1 / rate)
        tone = g.uniform(800, 2500)
        burst = np.arange(int(0.03 * RATE))
        while t < seconds:
            i = int(t * RATE)
            env = np.exp(-burst / (RATE * g.uniform(0.004, 0.01)))
            noise = g.standard_normal(len(burst))
            # A clap is noise with a broad resonance of the cupped hands.
            ring = np.sin(2 * np.pi * tone * burst / RATE)
            x[i:i + len(burst)] += env * (noise + 0.5 * ring * noise) * g.uniform(0.5, 1.0)
            t += 1 / rate * g.uniform(0.85, 1.15)
    return at_level(x[:n], g.uniform(-22, -12))


def convolve(x, ir):
    n = len(x) + len(ir) - 1
    size = 1 << (n - 1).bit_length()
    return np.fft.irfft(np.fft.rfft(x, size) * np.fft.rfft(ir, size), size)[:len(x)].astype(np.float32)


def hall(x, g, ir=None, wet=None):
    """x as a microphone hears it in a church: the room's echo and its noise.

    With `ir` the echo is that impulse response (Csound's big hall, measured); without, a
    decaying noise tail of 0.8 to 2 s, as a hall of stone or wood."""
    if ir is None:
        rt60 = g.uniform(0.8, 2.0)
        t = np.arange(int(rt60 * RATE)) / RATE
        ir = g.standard_normal(len(t)) * np.exp(-6.9 * t / rt60)
        ir[0] = 0
    ir = ir / np.sqrt(np.sum(ir ** 2))
    wet = g.uniform(0.2, 0.6) if wet is None else wet
    level = dbfs(x)
    y = at_level(x, -20) + wet * at_level(convolve(x, ir), -20)
    y = y + room(len(y) / RATE + 0.01, g, g.choice(["pink", "fan"]))[:len(y)] * 10 ** (g.uniform(-20, -6) / 20)
    return at_level(y, level)


def telephone(x):
    """Only the band below 3.8 kHz, as the 8 kHz speech recordings have it: so the bandwidth
    tells the model nothing about speech."""
    spectrum = np.fft.rfft(x)
    spectrum[np.fft.rfftfreq(len(x), 1 / RATE) > 3800] = 0
    return np.fft.irfft(spectrum, len(x)).astype(np.float32)


def sources():
    """(name, class, split, source, make) for every clip; make(rng) gives the samples."""
    items = []

    def add(name, cls, split, source, make):
        items.append((name, cls, split, source, make))

    # Speech. LibriVox: one reader of Sense and Sensibility, held out whole.
    for path in sorted(glob.glob(f"{POCKETSPHINX}/librivox/*.wav")):
        add("speech-librivox-" + os.path.basename(path)[-8:-4], "speech", "test", path,
            lambda rng, p=path: decode(p))
    for name in ("goforward", "numbers", "something"):
        path = f"{POCKETSPHINX}/{name}.raw"
        add(f"speech-pocketsphinx-{name}", "speech", "train", path, lambda rng, p=path: decode(p, 16000))
    cards = sorted(glob.glob(f"{POCKETSPHINX}/cards/*.wav"))
    add("speech-pocketsphinx-cards", "speech", "train", f"{POCKETSPHINX}/cards",
        lambda rng, c=cards: joined([trim(decode(p)) for p in c], 0.4, rng))
    # codec2's test recordings: several English speakers (8 kHz).
    for name, split in (("hts1a", "train"), ("hts2a", "train"), ("mmt1", "train"), ("morig", "train"),
                        ("ve9qrp_10s", "train"), ("cq_ref", "train"), ("big_dog", "train"), ("kristoff", "test"),
                        ("forig", "test"), ("vk5qi", "test"), ("g3plx", "test"), ("cross", "test")):
        path = f"{CODEC2}/{name}.raw"
        add(f"speech-codec2-{name}", "speech", split, path, lambda rng, p=path: decode(p, 8000))
    add("speech-codec2-orig16k", "speech", "test", f"{CODEC2}/speech_orig_16k.wav",
        lambda rng: decode(f"{CODEC2}/speech_orig_16k.wav"))
    # Asterisk's prompts, one speaker (8 kHz), in groups of a dozen as one announcement.
    prompts = sorted(glob.glob(f"{ALLISON}/*.wav"))
    for i in range(0, min(len(prompts), 240), 12):
        group = prompts[i:i + 12]
        add(f"speech-allison-{i // 12:02d}", "speech", "train", ALLISON,
            lambda rng, g=group: joined([trim(decode(p)) for p in g], 0.5, rng))
    # ktuberling: one speaker per language reading single words. German is held out.
    for lang in ("ca", "da", "el", "en", "es", "fi", "fr", "ga", "gl", "it", "nl", "pt", "ro", "ru", "sv", "uk",
                 "de", "nds"):
        words = sorted(glob.glob(f"{KTUBERLING}/{lang}/*.ogg"))
        if not words:
            continue
        split = "test" if lang in ("de", "nds") else "train"
        add(f"speech-ktuberling-{lang}", "speech", split, f"{KTUBERLING}/{lang}",
            lambda rng, w=words: joined([trim(decode(p), -45) for p in w], 0.35, rng))
    for name in ("fox", "AndItsAll"):
        add(f"speech-csound-{name}", "speech", "test", f"{CSOUND}/{name}.wav",
            lambda rng, n=name: decode(f"{CSOUND}/{n}.wav"))

    # Singing: the one real choir a package ships, held out.
    add("singing-csound-choir", "singing", "test", f"{CSOUND}/choir.wav", lambda rng: decode(f"{CSOUND}/choir.wav"))

    # Music: Drascula's score (odd tracks to fit, even held out), Frozen Bubble's, Csound's instruments.
    for path in sorted(glob.glob(f"{DRASCULA}/track*.ogg")):
        number = int(os.path.basename(path)[5:-4])
        add(f"music-drascula-{number:02d}", "music", "train" if number % 2 else "test", path,
            lambda rng, p=path: decode(p)[:RATE * 60])
    for name, split in (("frozen-mainzik-1p", "train"), ("frozen-mainzik-2p", "test"), ("introzik", "test")):
        path = f"{FROZEN}/{name}.ogg"
        add(f"music-frozenbubble-{name}", "music", split, path, lambda rng, p=path: decode(p)[:RATE * 60])
    for name, split in (("ClassicalGuitar", "train"), ("violins", "train"), ("BassGuitarC", "train"),
                        ("SynthPad", "train"), ("flute", "test"), ("BratscheMono", "test"), ("ClassGuit", "test"),
                        ("Songpan", "test")):
        path = f"{CSOUND}/{name}.wav"
        add(f"music-csound-{name}", "music", split, path, lambda rng, p=path: decode(p))
    for path in sorted(glob.glob(f"{CIRCUS}/music/*.mod")):
        name = os.path.basename(path)[:-4]
        add(f"music-circuslinux-{name}", "music", "train", path, lambda rng, p=path: decode(p)[:RATE * 60])

    # Applause and noise: the packages' applause, and rooms and hands made here.
    for name, split in (("applause", "train"), ("cheering", "train")):
        path = f"{CIRCUS}/sounds/{name}.wav"
        add(f"quiet-circuslinux-{name}", "quiet", split, path, lambda rng, p=path: decode(p))
    add("quiet-frozenbubble-applause", "quiet", "test", f"{FROZEN}/applause.ogg",
        lambda rng: decode(f"{FROZEN}/applause.ogg"))
    add("quiet-csound-Seashore", "quiet", "train", f"{CSOUND}/Seashore.wav", lambda rng: decode(f"{CSOUND}/Seashore.wav"))
    for split, count in (("train", 4), ("test", 3)):
        for i in range(count):
            for kind in ("pink", "hum", "fan"):
                add(f"quiet-{kind}-{split}-{i}", "quiet", split, "made here",
                    lambda rng, k=kind: room(30, np.random.default_rng(rng.integers(1 << 30)), k))
            for hands in (1, 3, 12):
                add(f"quiet-clapping{hands}-{split}-{i}", "quiet", split, "made here",
                    lambda rng, h=hands: clapping(20, np.random.default_rng(rng.integers(1 << 30)), h))
    # The same material as a microphone in a church hears it. The held-out split puts LibriVox in
    # the measured big hall; the fitting split puts its own recordings in halls made here, and
    # music and noise also band-limited like the telephone recordings.
    big_hall = f"{CSOUND}/impulse_big_hall.wav"
    for name, cls, split, source, make in list(items):
        if name.startswith("speech-librivox"):
            add(name + "-hall", cls, split, big_hall,
                lambda rng, m=make: hall(m(rng), rng, decode(big_hall), rng.uniform(0.3, 0.6)))
        elif split == "train" and source != "made here" and zlib.crc32(name.encode()) % 2 == 0:
            add(name + "-hall", cls, split, source, lambda rng, m=make: hall(m(rng), rng))
        if split == "train" and cls in ("music", "quiet") and zlib.crc32(name.encode()) % 3 == 0:
            add(name + "-tel", cls, split, source, lambda rng, m=make: telephone(m(rng)))
    return items


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("out")
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    items = sources()
    for name, cls, split, source, make in items:
        root = next((r for r in PACKAGES if source.startswith(r)), None)
        if root and not os.path.exists(source):
            sys.exit(f"{source} fehlt: Paket {PACKAGES[root]} installieren (scripts/install-deps)")

    def one(item):
        name, cls, split, source, make = item
        root = next((r for r in PACKAGES if source.startswith(r)), None)
        rng = np.random.default_rng(zlib.crc32(name.encode()))
        x = np.asarray(make(rng), dtype=np.float32)
        if len(x) < int(1.6 * RATE):
            return None
        write_wav(os.path.join(args.out, name + ".wav"), x)
        return name, cls, split, PACKAGES[root] if root else source

    with ThreadPoolExecutor(max_workers=3) as pool:
        rows = [r for r in pool.map(one, items) if r]
    with open(os.path.join(args.out, "manifest.tsv"), "w") as f:
        for row in sorted(rows):
            f.write("\t".join(row) + "\n")
    print(f"{len(rows)} clips in {args.out}")


if __name__ == "__main__":
    main()
