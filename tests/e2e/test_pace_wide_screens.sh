#!/usr/bin/env bash
# A match goes one step a refresh on the screens players have: on a 1920x1080
# and a 2560x1440 screen at 24 bits, the 800x600 picture scaled up, the ball
# is followed across the field for a few seconds and must make about 60 steps
# a second (the emulated retrace of a screen without vsync). More than 66 is a
# frame shown without waiting for its retrace; fewer than 40 a pace that is
# broken even on a loaded machine.
source "$(dirname "$0")/lib.sh"

pace_on() {
  start_xvfb "$1" "$2" 24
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
