#!/usr/bin/env bash
# What playing the largest replay (64 MiB) costs in memory, beside the game on its main menu
# without one, measured in one run: the peak resident memory (VmHWM) and the resident memory on the
# main menu once the replay has ended (VmRSS), each less the plain game's, as a multiple of the
# file's size. The replay holds draws of the random generator (five bytes each: the entry that
# costs the most for its size) and one match frame, so it ends at once.
#
# Usage: bench/replay_memory.sh [BUILD_FOLDER (default: build)] [OTHER_PROGRAM...]
# Each OTHER_PROGRAM (another build of the game, say an older one) is measured beside it.
# Runs without a display (SDL's dummy video and audio drivers).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=$(cd "${1:-$root/build}" && pwd)
programs=("$build/brastelon" "${@:2}")
[ -x "$build/brastelon" ] || { echo "no $build/brastelon: build the game first" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/replay-memory.XXXXXX")
pid=""
trap '[ -n "$pid" ] && kill -9 "$pid" 2>/dev/null; rm -rf "$work"' EXIT

# replay FILE VERSION: the largest replay a version of the game plays.
replay() {
  python3 - "$1" "$2" <<'EOF'
import struct, sys
path, version = sys.argv[1], sys.argv[2].encode()
head = b"BRASTELON REPLAY\n" + bytes([len(version)]) + version + struct.pack("<HH", 640, 480)
head += b"S" + struct.pack("<Q", 7) + b"M\x00" + b"F" + bytes(5)
draw = b"R" + struct.pack("<I", 5)
with open(path, "wb") as f:
    f.write(head + draw * ((64 * 2**20 - len(head)) // len(draw)))
EOF
}

kib() { awk -v f="$2:" '$1 == f { print $2 }' "/proc/$1/status"; }

# measure PROGRAM [ARGS...]: "PEAK_KIB NOW_KIB" of the program on its main menu, once its peak
# has held for a second (30 s at most).
measure() {
  local folder="$work/game" peak last=-1 same=0
  rm -rf "$folder"
  mkdir -p "$folder"
  cp "$1" "$folder/brastelon"
  cp "$root/assets/wallpaper.jpg" "$folder/wallpaper.jpg"
  SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$folder/brastelon" "${@:2}" >/dev/null 2>"$work/stderr" &
  pid=$!
  for _ in $(seq 300); do
    sleep 0.1
    peak=$(kib "$pid" VmHWM) || break
    if [ "$peak" = "$last" ]; then same=$((same + 1)); else same=0; fi
    last=$peak
    [ "$same" -ge 10 ] && break
  done
  echo "$(kib "$pid" VmHWM) $(kib "$pid" VmRSS)"
  kill -TERM "$pid"
  wait "$pid" 2>/dev/null || true
  pid=""
}

printf '%-44s %10s %10s %16s %16s\n' "program" "peak MiB" "menu MiB" "peak more/file" "menu more/file"
for program in "${programs[@]}"; do
  version=$("$program" --version | awk '{ print $2 }')
  replay "$work/largest.replay" "$version"
  size_kib=$(($(stat -c %s "$work/largest.replay") / 1024))
  read -r plain_peak plain_now < <(measure "$program")
  read -r peak now < <(measure "$program" --replay "$work/largest.replay")
  awk -v p="$program" -v a="$plain_peak" -v b="$plain_now" -v c="$peak" -v d="$now" -v s="$size_kib" 'BEGIN {
    printf "%-44s %10.1f %10.1f %16s %16s   (the game alone)\n", substr(p, length(p) - 43), a / 1024, b / 1024, "", ""
    printf "%-44s %10.1f %10.1f %15.2fx %15.2fx   (after a replay of %.0f MiB)\n", "", c / 1024, d / 1024, (c - a) / s, (d - b) / s, s / 1024
  }'
done
