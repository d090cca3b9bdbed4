#!/usr/bin/env bash
# Makes the two voice messages of the copy job (resources/sounds): a
# speech synthesizer says them in Italian, then they are cut to a small
# mono WAV file. Run it again only to change what they say.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh espeak-ng sox
out=resources/sounds
mkdir -p "$out"
say() { # FILE TEXT
  local tmp
  tmp=$(mktemp --suffix=.wav)
  espeak-ng -v it -s 150 -w "$tmp" "$2"
  sox "$tmp" -r 16000 -c 1 -b 16 "$out/$1" norm -1 silence 1 0.01 0.5% reverse silence 1 0.01 0.5% reverse
  rm -f "$tmp"
}
say FineDest.wav "Copia nella destinazione terminata."
say FineJob.wav "Lavoro di copia completato."
