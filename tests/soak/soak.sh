#!/usr/bin/env bash
# Soak: the real program in an X server for SECONDS (default 600) of random
# keys, pointer moves and clicks on every screen. At the end it must still run
# and must have written nothing to standard error, and its resident memory,
# sampled every 10 s, must stay within 1 MiB after a warm-up of 60 s.
#
# Usage: tests/soak/soak.sh BINARY [SECONDS]   (SOAK_SEED=N repeats a run)
source "$(dirname "$0")/../e2e/lib.sh"

DURATION=${2:-600}
WARM_UP=60
SAMPLE_EVERY=10
LIMIT_KIB=1024
SEED=${SOAK_SEED:-$$}
RANDOM=$SEED

start_xvfb 640 480
prepare_folder
start_game
wait_for_window

# Clicks anywhere but on the exit row of the main menu, which ends the game:
# picture rows 240 to 260, which this screen shows at rows 240 to 260 for the
# 640x480 picture and at 192 to 208 for the 800x600 picture (scaled by 0.8).
random_click_y() {
  local y
  while :; do
    y=$((RANDOM % 480))
    ((y >= 236 && y <= 264)) && continue
    ((y >= 188 && y <= 212)) && continue
    echo "$y"
    return
  done
}

# First a tour of every screen and both picture sizes, so that the warm-up
# holds everything the program keeps: both matches, the options screen with
# each of its rows, the 800x600 picture and back.
tour() {
  set_picture 640 480
  click_picture 5 190; hold space 0.3; sleep 1; hold Escape 0.2     # one player
  click_picture 5 210; hold Return 0.3; sleep 1; hold Escape 0.2    # two players
  click_picture 5 230                                               # options
  click_picture 5 210; set_picture 800 600                          # 800x600
  click_picture 500 230; click_picture 5 250; click_picture 5 250   # volume, panning twice
  click_picture 5 270; click_picture 5 290                          # inert row, back
  click_picture 5 190; sleep 1; hold Escape 0.2                     # a match at 800x600
  click_picture 5 230; click_picture 5 210; set_picture 640 480     # 640x480 again
  hold Escape 0.2                                                   # saving
}

KEYS=(w s a d Up Down Left Right space Return KP_Enter Escape)
rss_kib() { sed -n 's/^VmRSS:[[:space:]]*\([0-9]*\) kB/\1/p' "/proc/$GAME_PID/status"; }

samples=()        # "SECONDS RSS" pairs
keys=0 clicks=0 moves=0
start=$SECONDS next_sample=$SECONDS
samples+=("0 $(rss_kib)")
tour
next_sample=$((next_sample + SAMPLE_EVERY))
while ((SECONDS - start < DURATION)); do
  kill -0 "$GAME_PID" 2>/dev/null || fail "the program ended after $((SECONDS - start)) s (seed $SEED)"
  if ((SECONDS >= next_sample)); then
    samples+=("$((SECONDS - start)) $(rss_kib)")
    next_sample=$((next_sample + SAMPLE_EVERY))
  fi
  case $((RANDOM % 10)) in
    0 | 1 | 2 | 3 | 4)   # a key, or two at once, held for 20 to 500 ms
      k1=${KEYS[RANDOM % ${#KEYS[@]}]} k2=${KEYS[RANDOM % ${#KEYS[@]}]}
      hold_ms=$((20 + RANDOM % 480))
      if ((RANDOM % 3 == 0)); then
        xdotool keydown "$k1" keydown "$k2" sleep "0.$(printf %03d $hold_ms)" keyup "$k1" keyup "$k2"
      else
        xdotool keydown "$k1" sleep "0.$(printf %03d $hold_ms)" keyup "$k1"
      fi
      keys=$((keys + 1)) ;;
    5 | 6 | 7)
      xdotool mousemove $((RANDOM % 640)) "$(random_click_y)" sleep 0.05 click 1
      clicks=$((clicks + 1)) ;;
    *)
      xdotool mousemove $((RANDOM % 640)) $((RANDOM % 480))
      moves=$((moves + 1)) ;;
  esac
  sleep "0.0$((RANDOM % 10))"
done
kill -0 "$GAME_PID" 2>/dev/null || fail "the program ended at the last moment (seed $SEED)"
samples+=("$((SECONDS - start)) $(rss_kib)")

echo "soak: $DURATION s, seed $SEED: $keys key holds, $clicks clicks, $moves pointer moves"
echo "resident memory (s KiB):"
printf '  %s\n' "${samples[@]}"
read -r lo hi n < <(printf '%s\n' "${samples[@]}" | awk -v w="$WARM_UP" '$1 >= w {
  if (n == 0 || $2 < lo) lo = $2; if (n == 0 || $2 > hi) hi = $2; n++ } END { print lo + 0, hi + 0, n + 0 }')
echo "after the ${WARM_UP} s warm-up: $n samples, from $lo to $hi KiB, spread $((hi - lo)) KiB (limit $LIMIT_KIB)"

status=0
if [ -s "$WORK/stderr" ]; then
  echo "FAIL: lines on standard error:" >&2
  sed 's/^/  stderr: /' "$WORK/stderr" >&2
  status=1
fi
((n >= 2)) || { echo "FAIL: too few samples after the warm-up (run longer than $((WARM_UP + 2 * SAMPLE_EVERY)) s)" >&2; status=1; }
((hi - lo <= LIMIT_KIB)) || { echo "FAIL: resident memory grew by $((hi - lo)) KiB after the warm-up" >&2; status=1; }

kill -TERM "$GAME_PID"
wait_exit 10
[ "$EXIT_STATUS" = 0 ] || { echo "FAIL: exit status $EXIT_STATUS after the close request" >&2; status=1; }
[ "$status" = 0 ] && echo PASS
exit "$status"
