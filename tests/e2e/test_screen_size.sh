#!/usr/bin/env bash
# The screen's own size changing while the game runs (xrandr; a monitor
# plugged in or out) re-fits the full-screen window and the scaled picture:
# the screen then shows what a fresh start at that size shows, smaller and
# larger, of another shape too, with and without a window manager. The picture
# is a two-player match before its serve, the same at every start.
source "$(dirname "$0")/lib.sh"
command -v Xephyr >/dev/null || skip "Xephyr is not installed (Debian package xserver-xephyr)"
command -v xrandr >/dev/null || skip "xrandr is not installed (Debian package x11-xserver-utils)"

# two_players_at_rest: the match started from the main menu, its picture at rest.
two_players_at_rest() {
  wait_for_window
  click_picture 5 210
  wait_until 10 match_at_rest || fail "no match's picture at rest (${SCREEN_W}x$SCREEN_H)"
}

for wm in none openbox; do
  start_resizable_screen 1920 1080
  [ "$wm" = openbox ] && start_window_manager
  prepare_folder
  make_wallpaper "$GAME_DIR/wallpaper.jpg" 8 8
  start_game
  two_players_at_rest
  for size in "1280 960" "1600 1200"; do
    resize_screen $size
    sleep 0.5
    wait_until 10 picture_at_rest || fail "the picture did not come to rest at $size ($wm)"
    screenshot "$WORK/refitted.xwd"
    # A fresh start at this size, and the same match.
    kill -TERM "$GAME_PID"
    wait_exit 10
    [ "$EXIT_STATUS" = 0 ] || fail "exit status $EXIT_STATUS ($wm)"
    start_game
    two_players_at_rest
    screenshot "$WORK/fresh.xwd"
    differ=$(probe diff "$WORK/refitted.xwd" "$WORK/fresh.xwd")
    [ "$differ" = 0 ] || fail "at $size the re-fitted screen is not a fresh start's ($differ; $wm)"
  done
  end_game "$wm"
  end_round
done
echo PASS
