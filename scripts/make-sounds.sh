#!/usr/bin/env bash
# Makes the app's short sounds with sox into assets/sound/*.mp3 (committed; run again
# only to change them). Needs Debian's sox and libsox-fmt-mp3. sox -R keeps the noise
# and dither the same on every run, so an unchanged script writes the same files.
# Each sound lasts exactly what its layout's data-length says (button 0.15 s, bigbutton
# 0.4 s, error 0.3 s, gameover 0.55 s, duel 1.5 s): the game removes a one-shot sound's object after that long.
set -euo pipefail
cd "$(dirname "$0")/.."

if ! command -v sox > /dev/null; then
  echo "make-sounds: sox is missing: apt-get install -y --no-install-recommends sox libsox-fmt-mp3" >&2
  exit 1
fi
if ! sox -h 2> /dev/null | grep -q 'AUDIO FILE FORMATS:.* mp3'; then
  echo "make-sounds: sox cannot write mp3: apt-get install -y --no-install-recommends libsox-fmt-mp3" >&2
  exit 1
fi

out=assets/sound
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# One mono 44.1 kHz tone: tone FILE SECONDS SYNTH-ARGS... [-- EFFECTS...]
tone() {
  local file=$1 seconds=$2
  shift 2
  local synth=() effects=()
  while (($#)) && [[ $1 != -- ]]; do synth+=("$1"); shift; done
  if (($#)); then shift; effects=("$@"); fi
  sox -R -q -n -r 44100 -c 1 -b 16 "$tmp/$file" synth "$seconds" "${synth[@]}" "${effects[@]}"
}

# Silence of a given length, to place a part later in a mix.
rest() { sox -R -q -n -r 44100 -c 1 -b 16 "$tmp/$1" trim 0 "$2"; }

# Final step: normalise, cut or pad to the length, encode. An mp3 holds whole frames of
# 1152 samples (26 ms) and decoders disagree by up to one frame on where it ends (sox reads
# one less than Chromium does for a short file), so the input is cut until sox reads the
# file half a frame short of the length: every decoder then lands within a frame of it.
finish() {
  local name=$1 seconds=$2 input=$3 cut best=9 got off
  local aim
  aim=$(awk -v s="$seconds" 'BEGIN { printf "%.4f", s - 0.013 }')
  sox -R -q "$tmp/$input" "$tmp/$name.long.wav" gain -n -3 pad 0 "$seconds"
  cut=$seconds
  for _ in 1 2 3 4; do
    sox -R -q "$tmp/$name.long.wav" "$tmp/$name.norm.wav" trim 0 "$cut" fade q 0 "$cut" 0.01
    sox -R -q "$tmp/$name.norm.wav" -C 96 "$tmp/$name.mp3"
    got=$(soxi -D "$tmp/$name.mp3")
    off=$(awk -v g="$got" -v a="$aim" 'BEGIN { d = g - a; printf "%.4f", d < 0 ? -d : d }')
    if awk -v o="$off" -v b="$best" 'BEGIN { exit !(o < b) }'; then
      best=$off
      cp "$tmp/$name.mp3" "$out/$name.mp3"
    fi
    cut=$(awk -v c="$cut" -v g="$got" -v a="$aim" 'BEGIN { printf "%.4f", c - (g - a) }')
  done
}

# button: a short bright pop.
tone click.wav 0.12 sine 900-1800 -- fade q 0.002 0.12 0.09
finish button 0.15 click.wav

# bigbutton: a quick rising arpeggio, C5 E5 G5 C6.
tone n1.wav 0.07 pluck C5
tone n2.wav 0.07 pluck E5
tone n3.wav 0.07 pluck G5
tone n4.wav 0.19 pluck C6 -- fade q 0 0.19 0.15
sox -R -q "$tmp/n1.wav" "$tmp/n2.wav" "$tmp/n3.wav" "$tmp/n4.wav" "$tmp/arp.wav" gain -4 reverb 30
finish bigbutton 0.4 arp.wav

# gameover: a bright "ta-da", G4 then a C5 major chord.
tone g1.wav 0.12 pluck G4 -- fade q 0 0.12 0.04
tone g2.wav 0.42 pluck C5 -- fade q 0 0.42 0.3
tone g3.wav 0.42 pluck E5 -- fade q 0 0.42 0.3
tone g4.wav 0.42 pluck G5 -- fade q 0 0.42 0.3
sox -R -q -m "$tmp/g2.wav" "$tmp/g3.wav" "$tmp/g4.wav" "$tmp/chord.wav"
sox -R -q "$tmp/g1.wav" "$tmp/chord.wav" "$tmp/tada.wav" gain -4 reverb 30
finish gameover 0.55 tada.wav

# error: two low buzzes, the second lower.
tone e1.wav 0.12 square 220 -- lowpass 1800 fade q 0.005 0.12 0.03
rest gap.wav 0.04
tone e2.wav 0.14 square 165 -- lowpass 1800 fade q 0.005 0.14 0.05
sox -R -q "$tmp/e1.wav" "$tmp/gap.wav" "$tmp/e2.wav" "$tmp/err.wav"
finish error 0.3 err.wav

# duel1: a drum roll into a brass-like fanfare, G4 C5 E5 G5.
tone drum.wav 0.5 brownnoise -- lowpass 300 tremolo 24 90 fade q 0.01 0.5 0.1
tone f1.wav 0.12 sawtooth G4 -- lowpass 2400 fade q 0.01 0.12 0.03
tone f2.wav 0.12 sawtooth C5 -- lowpass 2400 fade q 0.01 0.12 0.03
tone f3.wav 0.12 sawtooth E5 -- lowpass 2400 fade q 0.01 0.12 0.03
tone f4.wav 0.64 sawtooth G5 -- lowpass 2400 tremolo 6 20 fade q 0.01 0.64 0.3
sox -R -q "$tmp/drum.wav" "$tmp/f1.wav" "$tmp/f2.wav" "$tmp/f3.wav" "$tmp/f4.wav" "$tmp/fanfare.wav" gain -4 reverb 40
finish duel1 1.5 fanfare.wav

# duel2: the ring bell, three strikes.
tone b1.wav 0.5 sine 1320 -- fade p 0.002 0.5 0.48
tone b2.wav 0.5 sine 3170 -- fade p 0.002 0.5 0.49 gain -10
sox -R -q -m "$tmp/b1.wav" "$tmp/b2.wav" "$tmp/bell.wav"
sox -R -q "$tmp/bell.wav" "$tmp/bell.wav" "$tmp/bell.wav" "$tmp/bells.wav" gain -4 reverb 20
finish duel2 1.5 bells.wav

# duel3: two glasses clink, then a rising cheer.
tone c1.wav 0.25 sine 2637 -- fade p 0.001 0.25 0.24
tone c2.wav 0.25 sine 3951 -- fade p 0.001 0.25 0.24 gain -6
sox -R -q -m "$tmp/c1.wav" "$tmp/c2.wav" "$tmp/clink.wav"
tone rise.wav 1.0 sine 330-990 -- tremolo 9 40 fade q 0.2 1.0 0.25 gain -4
sox -R -q "$tmp/clink.wav" "$tmp/clink.wav" "$tmp/rise.wav" "$tmp/cheers.wav" gain -4 reverb 30
finish duel3 1.5 cheers.wav

for f in "$out"/*.mp3; do
  printf '%s %ss\n' "$f" "$(soxi -D "$f")"
done
