#!/usr/bin/env bash
# A spoken "sermon" from real recordings in Debian packages, for the cost table: the five
# LibriVox clips of pocketsphinx-testdata (one reader, Sense and Sensibility) and the longer
# prompts of Asterisk's Allison voice (asterisk-prompt-en), each followed by a pause, about
# 14 minutes at 16 kHz mono. Looped to the minutes asked for.
#   bench/cost/sermon.sh OUT.wav [MINUTES]
set -euo pipefail
out="$1"
minutes="${2:-0}"
librivox=/usr/share/pocketsphinx/test/data/librivox
allison=/usr/share/asterisk/sounds/en_US_f_Allison
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
ffmpeg -v error -f lavfi -i anullsrc=r=16000:cl=mono -t 1.2 -c:a pcm_s16le "$work/pause.wav"
list="$work/list.txt"
: >"$list"
n=0
add() {
  n=$((n + 1))
  ffmpeg -v error -i "$1" -ar 16000 -ac 1 -c:a pcm_s16le "$work/$n.wav"
  printf "file '%s'\nfile '%s'\n" "$work/$n.wav" "$work/pause.wav" >>"$list"
}
for f in "$librivox"/*.wav; do add "$f"; done
# The prompts longer than 3.5 s, in a fixed order.
while read -r _ f; do add "$allison/$f"; done < <(
  cd "$allison" && for f in *.wav; do
    printf '%s %s\n' "$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$f")" "$f"
  done | awk '$1 > 3.5' | sort -k2
)
if [ "$minutes" -gt 0 ]; then
  ffmpeg -v error -f concat -safe 0 -i "$list" -c copy "$work/once.wav"
  ffmpeg -v error -y -stream_loop -1 -i "$work/once.wav" -t "$((minutes * 60))" -c copy "$out"
else
  ffmpeg -v error -y -f concat -safe 0 -i "$list" -c copy "$out"
fi
