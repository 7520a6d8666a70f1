#!/usr/bin/env python3
"""Makes the sound classifier's fixtures from Debian packages only.

Speech from espeak-ng (German and English, several voices and speeds), music rendered by
fluidsynth with fluid-soundfont-gm from MIDI made here (piano, organ, strings, band with and
without drums), singing from espeak-ng syllables stretched to the notes of a melody and pitched
to it with Rubber Band (with vibrato, alone, as a small choir and over music), speech over soft
music, silence and room noise. Every clip is 16 kHz mono 16-bit WAV.

    tests/sound/make-fixtures.py OUT [--small]

writes OUT/<name>.wav and OUT/manifest.tsv (name, class, split). Voices, texts and melodies of
the held-out split ("test") are never used for the fitting split ("train"), so the accuracy on
it says how the classifier does on material it has not seen. --small makes only the few short
clips the tests commit (tests/data/sound).
"""
import argparse
import os
import random
import struct
import subprocess
import sys
import tempfile
import wave
import zlib
from concurrent.futures import ThreadPoolExecutor

import numpy as np

RATE = 16000
SOUNDFONT = "/usr/share/sounds/sf2/FluidR3_GM.sf2"

GERMAN = [
    "Liebe Gemeinde, heute sprechen wir über die Hoffnung, die uns trägt.",
    "Im Evangelium nach Lukas lesen wir von einem Vater, der auf seinen Sohn wartet.",
    "Gott hat uns nicht vergessen, auch wenn wir manchmal daran zweifeln.",
    "Nach dem Gottesdienst gibt es Kaffee und Kuchen im Gemeindehaus.",
    "Die Kinder gehen jetzt mit ihren Betreuern in den Kindergottesdienst.",
    "Wir beten für alle, die krank sind und für die, die sie pflegen.",
    "Am nächsten Sonntag feiern wir gemeinsam das Abendmahl.",
    "Wer von euch hat schon einmal einen Brief bekommen, der alles verändert hat?",
    "Paulus schreibt an die Gemeinde in Korinth einen langen und ernsten Brief.",
    "Der Herr segne dich und behüte dich, er lasse sein Angesicht leuchten über dir.",
    "Die Kollekte ist heute für die Jugendarbeit unserer Gemeinde bestimmt.",
    "Manchmal braucht es Mut, um einem anderen Menschen zu vergeben.",
    "Stellt euch vor, ihr steht am Ufer eines großen Sees und wartet.",
    "Jesus sagte zu seinen Jüngern: Fürchtet euch nicht.",
    "Die Bibelstunde am Mittwoch fällt diese Woche leider aus.",
    "Wir danken allen, die beim Gemeindefest mitgeholfen haben.",
]
ENGLISH = [
    "Good morning everyone, and welcome to our service this Sunday.",
    "Please turn in your Bibles to the book of Romans, chapter eight.",
    "There is nothing that can separate us from the love of God.",
    "After the service we will have lunch together in the hall.",
    "Let us take a moment to pray for our city and its leaders.",
    "The youth group meets on Friday evening at seven o'clock.",
    "When we read this passage we often miss what comes before it.",
    "He told them a story about a farmer who went out to sow his seed.",
    "Our missionaries send their greetings and thank you for your support.",
    "Grace is not something we earn, it is something we receive.",
    "I want to share three thoughts with you this morning.",
    "Think about the last time somebody surprised you with kindness.",
    "The offering today goes to the food bank downtown.",
    "Peter answered and said, you are the Christ, the son of the living God.",
    "We will close with a time of silence and reflection.",
    "Next week our guest speaker comes all the way from Nairobi.",
]
SYLLABLES_DE = ["la", "lo", "ha", "le", "lu", "ja", "gott", "herr", "dir", "sei", "lob", "ehr", "ma", "so", "wir", "dein"]
SYLLABLES_EN = ["la", "oh", "love", "lord", "praise", "you", "glo", "ry", "ho", "ly", "king", "grace", "sing", "high", "way", "light"]

# Voices: (espeak voice, base MIDI note of its natural pitch). The held-out split uses its own.
TRAIN_VOICES = [("de+m3", 48), ("de+f2", 58), ("en-gb+m1", 47), ("en-us+f4", 60), ("de+m5", 46), ("en-us+f1", 59), ("de", 48), ("en-gb+m4", 45)]
TEST_VOICES = [("de+f5", 59), ("en-us+m7", 47), ("de+m7", 47), ("en-gb+f3", 58)]

# General MIDI programs.
PIANO, ORGAN, DRAWBAR, STRINGS, GUITAR, BASS, PAD, FLUTE = 0, 19, 16, 48, 25, 33, 89, 73


def run(cmd):
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def read_wav(path):
    with wave.open(path, "rb") as w:
        assert w.getsampwidth() == 2
        n = w.getnframes()
        data = np.frombuffer(w.readframes(n), dtype="<i2").astype(np.float32) / 32768.0
        ch = w.getnchannels()
        if ch > 1:
            data = data.reshape(-1, ch).mean(axis=1)
        rate = w.getframerate()
    if rate != RATE:
        raise ValueError(f"{path}: {rate} Hz")
    return data


def write_wav(path, x):
    y = np.clip(np.round(x * 32767.0), -32768, 32767).astype("<i2")
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(y.tobytes())


def to16k(src, dst, *effects):
    run(["sox", src, "-r", str(RATE), "-c", "1", "-b", "16", dst, *effects])


def normalize(x, peak=0.5):
    m = float(np.max(np.abs(x))) if x.size else 0.0
    return x * (peak / m) if m > 0 else x


def fit(x, seconds):
    n = int(seconds * RATE)
    if x.size >= n:
        return x[:n]
    return np.concatenate([x, np.zeros(n - x.size, dtype=np.float32)])


def speech(tmp, voice, speed, pitch, text):
    raw = os.path.join(tmp, "speech-raw.wav")
    out = os.path.join(tmp, "speech.wav")
    run(["espeak-ng", "-v", voice, "-s", str(speed), "-p", str(pitch), "-w", raw, text])
    to16k(raw, out)
    return read_wav(out)


def speech_clip(tmp, rng, voice, speed, texts, seconds):
    parts = []
    total = 0.0
    while total < seconds:
        x = speech(tmp, voice, speed, rng.randint(35, 65), rng.choice(texts))
        parts.append(x)
        gap = np.zeros(int(rng.uniform(0.2, 0.6) * RATE), dtype=np.float32)
        parts.append(gap)
        total += (x.size + gap.size) / RATE
    return normalize(fit(np.concatenate(parts), seconds), rng.uniform(0.3, 0.8))


def melody(rng, notes, seconds):
    """A hymn-like line in a major key: (MIDI offset from the tonic, seconds) per note."""
    scale = [0, 2, 4, 5, 7, 9, 11, 12]
    beat = rng.uniform(0.45, 0.8)
    out = []
    degree = rng.choice([0, 2, 4])
    total = 0.0
    while total < seconds:
        degree = max(0, min(7, degree + rng.choice([-2, -1, -1, 0, 1, 1, 2])))
        length = beat * rng.choice([1, 1, 1, 2, 2, 3])
        out.append((scale[degree] - 5, length))
        total += length
    return out


def sung_voice(tmp, rng, voice, base, tune, syllables, tag):
    """One voice singing the tune: a syllable per note, stretched to it, then pitched."""
    pieces = []
    starts = []
    for i, (offset, length) in enumerate(tune):
        raw = os.path.join(tmp, f"{tag}-syl.wav")
        trimmed = os.path.join(tmp, f"{tag}-trim.wav")
        syllable = rng.choice(syllables)
        ssml = f'<speak><prosody range="x-low">{syllable}</prosody></speak>'
        run(["espeak-ng", "-v", voice, "-s", "90", "-m", "-w", raw, ssml])
        to16k(raw, trimmed, "silence", "1", "0.01", "1%", "reverse", "silence", "1", "0.01", "1%", "reverse")
        x = read_wav(trimmed)
        if x.size < 400:
            x = np.zeros(400, dtype=np.float32)
        stretched = os.path.join(tmp, f"{tag}-stretch.wav")
        factor = max(length * 0.92 * RATE / x.size, 0.2)
        run(["rubberband", "-q", "-t", f"{factor:.4f}", trimmed, stretched])
        y = fit(read_wav(stretched), length * 0.92)
        fade = min(400, y.size // 4)
        if fade > 0:
            ramp = np.linspace(0, 1, fade, dtype=np.float32)
            y[:fade] *= ramp
            y[-fade:] *= ramp[::-1]
        starts.append(sum(p.size for p in pieces))
        pieces.append(y)
        pieces.append(np.zeros(int(length * 0.08 * RATE), dtype=np.float32))
    line = np.concatenate(pieces)
    dry = os.path.join(tmp, f"{tag}-dry.wav")
    write_wav(dry, normalize(line, 0.6))
    # Melody, a little glide into each note, and vibrato of 5 to 6.5 Hz.
    vib_rate = rng.uniform(5.0, 6.5)
    vib_depth = rng.uniform(0.15, 0.5)
    key = rng.randint(-3, 3)
    lines = []
    step = 160
    note = 0
    for frame in range(0, line.size, step):
        while note + 1 < len(starts) and frame >= starts[note + 1]:
            note += 1
        target = tune[note][0] + key
        since = (frame - starts[note]) / RATE
        previous = tune[note - 1][0] + key if note > 0 else target
        glide = previous + (target - previous) * min(1.0, since / 0.06)
        lines.append(f"{frame} {glide + vib_depth * np.sin(2 * np.pi * vib_rate * frame / RATE):.3f}")
    pitchmap = os.path.join(tmp, f"{tag}-pitch.txt")
    with open(pitchmap, "w") as f:
        f.write("\n".join(lines) + "\n")
    wet = os.path.join(tmp, f"{tag}-sung.wav")
    run(["rubberband", "-q", "-F", "--pitchmap", pitchmap, dry, wet])
    return fit(read_wav(wet), line.size / RATE)


def singing_clip(tmp, rng, voices, syllables, seconds, choir):
    tune = melody(rng, 0, seconds + 1)
    count = rng.randint(2, 3) if choir else 1
    chosen = rng.sample(voices, count)
    mix = np.zeros(int(seconds * RATE), dtype=np.float32)
    for k, (voice, base) in enumerate(chosen):
        # A woman sings an octave above the tune's written pitch; the pitch map is relative
        # to the voice's own pitch, so a shift of the whole tune stays within the voice.
        x = sung_voice(tmp, rng, voice, base, tune, syllables, f"v{k}")
        delay = int(rng.uniform(0, 0.04) * RATE) if k else 0
        x = fit(np.concatenate([np.zeros(delay, dtype=np.float32), x]), seconds)
        mix += normalize(x, 0.5) * rng.uniform(0.7, 1.0)
    return normalize(mix, rng.uniform(0.3, 0.8)), tune


def midi_file(path, tracks, tempo_us=500000):
    """Writes a type-1 MIDI file; tracks: list of (channel, program, [(tick, midi, len, vel)])."""
    tpq = 480

    def var(n):
        out = [n & 0x7F]
        n >>= 7
        while n:
            out.append((n & 0x7F) | 0x80)
            n >>= 7
        return bytes(reversed(out))

    chunks = []
    meta = b"\x00\xff\x51\x03" + tempo_us.to_bytes(3, "big") + b"\x00\xff\x2f\x00"
    chunks.append(b"MTrk" + struct.pack(">I", len(meta)) + meta)
    for channel, program, notes in tracks:
        events = []
        for tick, note, length, vel in notes:
            events.append((tick, 1, bytes([0x90 | channel, note, vel])))
            events.append((tick + length, 0, bytes([0x80 | channel, note, 0])))
        events.sort(key=lambda e: (e[0], e[1]))
        data = b""
        if channel != 9:
            data += b"\x00" + bytes([0xC0 | channel, program])
        now = 0
        for tick, _, msg in events:
            data += var(tick - now) + msg
            now = tick
        data += b"\x00\xff\x2f\x00"
        chunks.append(b"MTrk" + struct.pack(">I", len(data)) + data)
    with open(path, "wb") as f:
        f.write(b"MThd" + struct.pack(">IHHH", 6, 1, len(chunks), tpq))
        for c in chunks:
            f.write(c)


def music_clip(tmp, rng, kind, seconds, tune=None, tag="m"):
    """kind: piano, organ, strings, band, banddrums, pad."""
    tpq = 480
    bpm = rng.randint(66, 120)
    beat_s = 60.0 / bpm
    tonic = 60 + rng.randint(-4, 4)
    if tune is None:
        tune = melody(rng, 0, seconds + 1)
    lead = []
    t = 0.0
    for offset, length in tune:
        tick = int(t / beat_s * tpq)
        lead.append((tick, tonic + offset + 5, max(int(length / beat_s * tpq * 0.95), 30), rng.randint(70, 100)))
        t += length
    bars = int(seconds / (4 * beat_s)) + 2
    progression = [[0, 4, 7], [5, 9, 12], [7, 11, 14], [9, 12, 16], [2, 5, 9]]
    chords = []
    bass = []
    drums = []
    arp = []
    for b in range(bars):
        chord = progression[0] if b % 4 == 0 else rng.choice(progression)
        start = b * 4 * tpq
        for n in chord:
            chords.append((start, tonic - 12 + n, 4 * tpq - 20, rng.randint(50, 75)))
        for beat in range(4):
            bass.append((start + beat * tpq, tonic - 24 + chord[0], tpq - 20, 85))
            for k, n in enumerate(chord):
                arp.append((start + beat * tpq + k * tpq // 3, tonic + n, tpq // 3, 60))
            drums.append((start + beat * tpq, 36 if beat % 2 == 0 else 38, 60, 100))
            drums.append((start + beat * tpq, 42, 30, 70))
            drums.append((start + beat * tpq + tpq // 2, 42, 30, 60))
    if kind == "piano":
        tracks = [(0, PIANO, lead), (1, PIANO, chords if rng.random() < 0.5 else arp)]
    elif kind == "organ":
        tracks = [(0, ORGAN, lead), (1, ORGAN, chords), (2, ORGAN, bass)]
    elif kind == "strings":
        tracks = [(0, STRINGS, chords), (1, FLUTE, lead)]
    elif kind == "pad":
        tracks = [(0, PAD, chords), (1, DRAWBAR, bass)]
    elif kind == "band":
        tracks = [(0, GUITAR, arp), (1, BASS, bass), (2, PIANO, chords), (3, DRAWBAR, lead)]
    else:  # banddrums
        tracks = [(0, GUITAR, arp), (1, BASS, bass), (2, PIANO, lead), (9, 0, drums)]
    mid = os.path.join(tmp, f"{tag}.mid")
    out = os.path.join(tmp, f"{tag}.wav")
    midi_file(mid, tracks, int(beat_s * 1e6))
    run(["fluidsynth", "-ni", "-g", "0.8", "-r", str(RATE), "-F", out, SOUNDFONT, mid])
    return normalize(fit(read_wav(out), seconds), rng.uniform(0.3, 0.8))


def noise_clip(rng, seconds, kind):
    n = int(seconds * RATE)
    if kind == "silence":
        return (np.random.default_rng(rng.randint(0, 1 << 30)).standard_normal(n) * 1e-4).astype(np.float32)
    g = np.random.default_rng(rng.randint(0, 1 << 30))
    white = g.standard_normal(n).astype(np.float32)
    # Room noise: brown-ish rumble, a little hiss and a slow swell, as a fan or air conditioning.
    brown = np.cumsum(white) / 300.0
    brown -= np.convolve(brown, np.ones(801) / 801, mode="same")
    swell = 1 + 0.3 * np.sin(2 * np.pi * g.uniform(0.05, 0.3) * np.arange(n) / RATE)
    x = (brown * swell + 0.05 * white).astype(np.float32)
    return normalize(x, rng.uniform(0.01, 0.06))


def mix(a, b, level_b):
    return normalize(normalize(a, 0.5) + normalize(b, 0.5) * level_b, 0.6)


def job(spec):
    name, cls, split, seed, make, out = spec
    rng = random.Random(seed)
    with tempfile.TemporaryDirectory() as tmp:
        x = make(tmp, rng)
    write_wav(os.path.join(out, name + ".wav"), x)
    return name, cls, split


def specs(out, small):
    seconds = 3.1 if small else 9.0
    items = []

    def add(name, cls, split, make):
        items.append((name, cls, split, zlib.crc32(name.encode()), make, out))

    for split, voices, de, en in (
        ("train", TRAIN_VOICES, GERMAN[:11], ENGLISH[:11]),
        ("test", TEST_VOICES, GERMAN[11:], ENGLISH[11:]),
    ):
        speeds = [130, 160, 190] if split == "train" else [145, 175]
        voice_list = voices[:1] if small else voices
        for vi, (voice, base) in enumerate(voice_list):
            texts = de if voice.startswith("de") else en
            for speed in speeds[:1] if small else speeds:
                add(f"speech-{split}-{vi}-{speed}", "speech", split,
                    lambda tmp, rng, v=voice, s=speed, t=texts: speech_clip(tmp, rng, v, s, t, seconds))
            if small:
                continue
            for k, kind in enumerate(("piano", "strings", "pad")):
                add(f"speechmusic-{split}-{vi}-{kind}", "speechmusic", split,
                    lambda tmp, rng, v=voice, t=texts, kd=kind: mix(
                        speech_clip(tmp, rng, v, rng.choice([140, 170]), t, seconds),
                        music_clip(tmp, rng, kd, seconds), rng.uniform(0.1, 0.3)))
        songs = 2 if small else (14 if split == "train" else 6)
        for i in range(songs):
            syllables = SYLLABLES_DE if i % 2 == 0 else SYLLABLES_EN
            choir = i % 3 == 2
            add(f"singing-{split}-{i}", "singing", split,
                lambda tmp, rng, vs=voices, sy=syllables, c=choir: singing_clip(tmp, rng, vs, sy, seconds, c)[0])
            if small and i > 0:
                continue
            kind = ["piano", "organ", "band", "banddrums", "strings"][i % 5]

            def over_music(tmp, rng, vs=voices, sy=syllables, c=choir, kd=kind):
                sung, tune = singing_clip(tmp, rng, vs, sy, seconds, c)
                return mix(sung, music_clip(tmp, rng, kd, seconds, tune), rng.uniform(0.4, 0.9))

            add(f"singingmusic-{split}-{i}", "singingmusic", split, over_music)
        pieces = 1 if small else (5 if split == "train" else 2)
        for kind in ("piano", "organ", "strings", "pad", "band", "banddrums"):
            for i in range(pieces):
                if small and kind not in ("organ", "banddrums"):
                    continue
                add(f"music-{split}-{kind}-{i}", "music", split,
                    lambda tmp, rng, kd=kind: music_clip(tmp, rng, kd, seconds))
        quiet = 1 if small else (4 if split == "train" else 2)
        for i in range(quiet):
            for kind in ("silence", "room"):
                add(f"{kind}-{split}-{i}", "quiet", split, lambda tmp, rng, kd=kind: noise_clip(rng, seconds, kd))
    return items


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("out")
    parser.add_argument("--small", action="store_true")
    parser.add_argument("--jobs", type=int, default=4)
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    for tool in ("espeak-ng", "fluidsynth", "rubberband", "sox"):
        if subprocess.run(["which", tool], stdout=subprocess.DEVNULL).returncode != 0:
            sys.exit(f"make-fixtures: {tool} fehlt (scripts/install-deps)")
    items = specs(args.out, args.small)
    if args.small:
        items = [i for i in items if i[2] == "test"]
    with ThreadPoolExecutor(args.jobs) as pool:
        rows = list(pool.map(job, items))
    with open(os.path.join(args.out, "manifest.tsv"), "w") as f:
        for name, cls, split in sorted(rows):
            f.write(f"{name}\t{cls}\t{split}\n")
    print(f"{len(rows)} clips in {args.out}")


if __name__ == "__main__":
    main()
