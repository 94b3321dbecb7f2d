#!/usr/bin/env bash
# Times the game's wallpaper conversion against djpeg on one 4000x3000 photo-like picture, for
# both variants (24-bit, and 8-bit with 236 colours), and prints the time ratio ours/djpeg and the
# peak resident memory of both. Each program runs ROUNDS times, alternating; the best time counts.
#
# Usage: bench/wallpaper_vs_djpeg.sh [BUILD_FOLDER (default: build)] [ROUNDS (default: 7)]
#
# The conversion is taken from BUILD_FOLDER/libbrastelon_core.a, as the game is built, and called
# by bench/wallpaper_tool.cpp, which this script compiles; the tool also makes the picture.
# Both programs write their BMP into the same folder; ours also takes its room on the disk first
# and renames it over the old one, which djpeg does not, so the runs are repeated with the BMP in
# /dev/shm.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=$(cd "${1:-$root/build}" && pwd)
rounds=${2:-7}

command -v djpeg >/dev/null || { echo "djpeg is not installed (libjpeg-turbo-progs): skipped"; exit 0; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time is not installed (time): skipped"; exit 0; }
libs=("$build/libbrastelon_game.a" "$build/libbrastelon_files.a")
[ -f "${libs[0]}" ] || { echo "no ${libs[0]}: build the game first" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/wallpaper-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
c++ -std=c++20 -O2 -I"$root/src" -I"$root/tests" "$here/wallpaper_tool.cpp" "$root/tests/support/jpeg_writer.cpp" "${libs[@]}" \
  $(pkg-config --libs libjpeg) \
  -o "$work/wallpaper_tool"
"$work/wallpaper_tool" make 4000 3000 "$work/wallpaper.jpg"
echo "picture: 4000x3000 colour, 4:2:0, quality 90, $(stat -c %s "$work/wallpaper.jpg") bytes"

# run COMMAND...: wall time in microseconds and peak RSS in KiB of one run.
run() {
  local start end
  start=$(date +%s%N)
  /usr/bin/time -v -o "$work/time.txt" "$@" >/dev/null 2>&1
  end=$(date +%s%N)
  echo "$(((end - start) / 1000)) $(sed -n 's/^\s*Maximum resident set size (kbytes): //p' "$work/time.txt")"
}

# compare OURS THEIRS: same bytes apart from the image-size field that djpeg leaves at 0.
same_as_djpeg() {
  cmp -s -n 34 "$1" "$2" && cmp -s -i 38 "$1" "$2"
}

bench() {  # NAME OUT_FOLDER OUR_EXTRA_ARG DJPEG_OPTIONS...
  local name=$1 out=$2 ours_arg=$3
  shift 3
  local best_ours=0 best_djpeg=0 rss_ours=0 rss_djpeg=0 t r same=NO
  for ((i = 0; i < rounds; ++i)); do
    read -r t r < <(run "$work/wallpaper_tool" convert "$work/wallpaper.jpg" "$out/wallpaper.bmp" $ours_arg)
    ((best_ours == 0 || t < best_ours)) && best_ours=$t
    ((r > rss_ours)) && rss_ours=$r
    read -r t r < <(run djpeg -bmp "$@" -outfile "$out/djpeg.bmp" "$work/wallpaper.jpg")
    ((best_djpeg == 0 || t < best_djpeg)) && best_djpeg=$t
    ((r > rss_djpeg)) && rss_djpeg=$r
  done
  same_as_djpeg "$out/wallpaper.bmp" "$out/djpeg.bmp" && same=yes
  rm -f "$out/wallpaper.bmp" "$out/djpeg.bmp"
  awk -v n="$name" -v o="$best_ours" -v d="$best_djpeg" -v ro="$rss_ours" -v rd="$rss_djpeg" -v s="$same" 'BEGIN {
    printf "%-34s ours %6.1f ms  djpeg %6.1f ms  ratio ours/djpeg %.2f  peak RSS ours %.1f MiB, djpeg %.1f MiB  same output: %s\n",
      n, o / 1000, d / 1000, o / d, ro / 1024, rd / 1024, s }'
}

bench "24-bit, BMP on disk" "$work" ""
bench "8-bit 236 colours, BMP on disk" "$work" low -colors 236 -dither fs
# The same with the BMP in memory, which leaves out the cost of our sync to disk.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
  shm=$(mktemp -d /dev/shm/wallpaper-bench.XXXXXX)
  trap 'rm -rf "$work" "$shm"' EXIT
  bench "24-bit, BMP in /dev/shm" "$shm" ""
  bench "8-bit 236 colours, BMP in /dev/shm" "$shm" low -colors 236 -dither fs
fi
