#!/usr/bin/env bash
# Makes the two-voice hand-over of the speaker recognition's end-to-end test with espeak-ng and
# sox (Debian packages): a male preacher, then a female guest, then the preacher again, with
# the pauses of a hand-over between them, as one 16 kHz mono WAV; beside it a line per sentence
# (start, end, speaker, text; seconds) and a longer sample of each voice for the cards.
# usage: make-speaker-handover.sh OUTDIR
set -euo pipefail
out=${1:?usage: make-speaker-handover.sh OUTDIR}
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

preacher=(-v en+m3 -p 30 -s 150)
guest=(-v en+f4 -p 80 -s 160)

say() { # voice-name file text
    local -n voice=$1
    espeak-ng "${voice[@]}" -w "$work/raw.wav" "$3"
    sox -q -V1 "$work/raw.wav" -r 16000 -c 1 -b 16 "$2" gain -3
}
pause() { sox -q -n -r 16000 -c 1 -b 16 "$2" trim 0 "$1"; }
seconds() { soxi -D "$1"; }

parts=()
t=0
: >"$out/handover.tsv"
n=0
add() { # voice-name text pause-after
    n=$((n + 1))
    say "$1" "$work/s$n.wav" "$2"
    local d
    d=$(seconds "$work/s$n.wav")
    printf '%.3f\t%.3f\t%s\t%s\n' "$t" "$(echo "$t + $d" | bc -l)" "$1" "$2" >>"$out/handover.tsv"
    pause "$3" "$work/p$n.wav"
    parts+=("$work/s$n.wav" "$work/p$n.wav")
    t=$(echo "$t + $d + $3" | bc -l)
}

add preacher "Good morning and welcome to our service today." 0.5
add preacher "We are reading from the gospel of John this morning." 0.5
add preacher "In the beginning was the word, and the word was with God." 0.5
add preacher "Let us think about what this means for our lives." 0.5
add preacher "I am glad to welcome our guest, who will speak to us now." 1.5
add guest "Thank you, it is a joy to be here with all of you." 0.5
add guest "I want to tell you about the people in our town." 0.5
add guest "Every week we share bread and soup with our neighbours." 0.5
add guest "Many of them have become good friends over the years." 0.5
add guest "Thank you for listening, and God bless you all." 1.5
add preacher "Thank you very much for those kind words." 0.5
add preacher "Let us now stand together and pray." 0.5
add preacher "Lord, we thank you for this day and for each other." 0.5
add preacher "Amen." 1.0

sox -q "${parts[@]}" "$out/handover.wav"

sample() { # voice-name file
    local i=0 files=()
    for line in "The quick brown fox jumps over the lazy dog near the river bank." \
        "She sells sea shells by the sea shore on a bright summer morning." \
        "Peter Piper picked a peck of pickled peppers from the garden." \
        "How much wood would a woodchuck chuck if a woodchuck could chuck wood." \
        "A journey of a thousand miles begins with a single step forward." \
        "Every good gift and every perfect present comes from above." \
        "We gather here to listen, to sing, and to learn from one another." \
        "The light shines in the darkness, and the darkness has not overcome it."; do
        i=$((i + 1))
        say "$1" "$work/e$i.wav" "$line"
        files+=("$work/e$i.wav")
    done
    sox -q "${files[@]}" "$2"
}
sample preacher "$out/preacher-sample.wav"
sample guest "$out/guest-sample.wav"
