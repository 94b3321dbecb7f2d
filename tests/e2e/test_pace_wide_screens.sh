#!/usr/bin/env bash
# A match goes one step a refresh on the screens players have: on a 1920x1080
# and a 2560x1440 screen at 24 bits, the 800x600 picture scaled up, the ball
# is followed across the field for a few seconds and must make about 60 steps
# a second (the emulated retrace of a screen without vsync). More than 66 is a
# frame shown without waiting for its retrace; fewer than 40 a pace that is
# broken even on a loaded machine.
# Beside it, on the same screen in the same run, the floor: SDL alone moving a ball of the
# game's size 10 pixels a refresh (bench/floor.cpp --ball), followed the same way. Where the
# floor itself misses that window, the machine cannot show a pace now: the test skips, saying so.
source "$(dirname "$0")/lib.sh"

FLOOR=$(dirname "$GAME_BINARY")/brastelon_floor

# floor_pace W H: the floor's steps a second on this screen (skips where it misses them).
floor_pace() {
  if [ ! -x "$FLOOR" ]; then
    echo "$1x$2: no floor measured ($FLOOR is built with -DBRASTELON_BENCH=ON)"
    return 0
  fi
  "$FLOOR" --ball >/dev/null 2>&1 &
  local floor=$! rate pairs
  track_pid "$floor"
  wait_until 10 eval 'xdotool search --onlyvisible --name "^Brastelon floor$" >/dev/null 2>&1' || fail "$1x$2: the floor showed no window"
  read -r rate pairs <<<"$(probe pace "$SCREEN_FILE" 800 600 3)"
  kill "$floor"
  wait "$floor" 2>/dev/null || true
  echo "$1x$2: the floor made $rate steps a second ($pairs pairs of looks)"
  [ "$pairs" -ge 3 ] && awk -v r="$rate" 'BEGIN { exit !(r >= 40 && r <= 66) }' ||
    skip "$1x$2: the floor itself made $rate steps a second ($pairs pairs of looks), outside 40 to 66: this machine cannot show a match's pace now"
}

pace_on() {
  start_xvfb "$1" "$2" 24
  floor_pace "$1" "$2"
  prepare_folder
  make_wallpaper "$GAME_DIR/wallpaper.jpg" 8 8
  printf '[options]\r\nresolution=1\r\n' >"$GAME_DIR/Config.ini"
  # The pace with the drawing as players have it: the sanitizers' runs check every
  # tile of every frame, which on a slow machine takes longer than a refresh.
  start_game BRASTELON_CHECK_SHORTCUTS=0
  wait_for_window
  set_picture 800 600
  # One player: the computer serves at once; the left paddle keeps to the top,
  # so the ball flies the whole field again and again.
  click_picture 5 190
  xdotool keydown w
  sleep 0.5
  read -r rate pairs <<<"$(probe pace "$SCREEN_FILE" 800 600 4)"
  xdotool keyup w
  echo "$1x$2: $rate steps a second ($pairs pairs of looks)"
  # (A match far too fast shows the ball almost never.)
  [ "$pairs" -ge 3 ] || fail "$1x$2: the ball was not seen flying ($pairs pairs of looks)"
  awk -v r="$rate" 'BEGIN { exit !(r >= 40 && r <= 66) }' || fail "$1x$2: the match made $rate steps a second"
  end_game "$1x$2"
  stop_xvfb
}

pace_on 1920 1080
pace_on 2560 1440
echo PASS
