#!/usr/bin/env bash
# Speaks the text of one clip of lessons.txt (the last field of the line that
# names the clip) into an MP3 file.
# Usage: speak_clip.sh ESPEAK LAME LESSONS CLIP OUT
set -euo pipefail

espeak=$1 lame=$2 lessons=$3 clip=$4 out=$5

text=$(awk -F'|' -v clip="$clip" '
    /^(say|word) / {
        name = $3; gsub(/^ +| +$/, "", name)
        if (name == clip) { text = $NF; gsub(/^ +| +$/, "", text); print text; exit }
    }' "$lessons")
if [ -z "$text" ]; then
    echo "lessons.txt has no text for $clip" >&2
    exit 1
fi

wav=$(mktemp --suffix=.wav)
trap 'rm -f "$wav"' EXIT
# A little slower than espeak's default, for pupils who are just starting.
"$espeak" -v en-us -s 140 -w "$wav" -- "$text"
"$lame" --quiet -m m -b 96 "$wav" "$out"
