#!/usr/bin/env bash
# The screen's own size changing (xrandr) while the game is in a window of its
# own, with and without a window manager: the whole screen (F11) then is the
# screen as it is now, showing what a fresh start at that size shows, pixel for
# pixel (SDL keeps the screen's size of the start: without a window manager the
# "whole screen" was 1920x1080 on a screen shrunk to 1024x768). A window that
# the change left mostly off the screen comes back onto it, frame and all, and
# stays there on its way back from the whole screen; one mostly on it stays
# where the player put it. So does a window whose screen shrank while the game
# was on the whole screen. The picture is a two-player match before its serve.
source "$(dirname "$0")/lib.sh"
command -v Xephyr >/dev/null || skip "Xephyr is not installed (Debian package xserver-xephyr)"
command -v xrandr >/dev/null || skip "xrandr is not installed (Debian package x11-xserver-utils)"

SIZES=("1024 768" "1280 1024" "800 600")

# geometry [-frame]: "X Y W H" of the game's window (its inside, or with the frame that the
# window manager says it put round it).
geometry() {
  local frame="0, 0, 0, 0"
  [ "${1:-}" = -frame ] && frame=$(xprop -id "$GAME_WINDOW" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.* = //p')
  xwininfo -id "$GAME_WINDOW" 2>/dev/null | awk -v frame="${frame:-0, 0, 0, 0}" '/Absolute upper-left X/ {x = $NF}
    /Absolute upper-left Y/ {y = $NF} /Width:/ {w = $NF} /Height:/ {h = $NF} END {
    split(frame, f, ", "); print x - f[1], y - f[3], w + f[1] + f[2], h + f[3] + f[4] }'
}
place_is() { [ "$(geometry)" = "$1" ]; }
# half_on X Y W H: at least half of the rectangle is on the screen.
half_on() {
  awk -v x="$1" -v y="$2" -v w="$3" -v h="$4" -v sw="$SCREEN_W" -v sh="$SCREEN_H" 'BEGIN {
    ow = (x + w < sw ? x + w : sw) - (x > 0 ? x : 0); oh = (y + h < sh ? y + h : sh) - (y > 0 ? y : 0)
    exit !(ow > 0 && oh > 0 && 2 * ow * oh >= w * h) }'
}
# whole_on: the window and its frame lie whole on the screen.
whole_on() {
  local x y w h
  read -r x y w h <<<"$(geometry -frame)"
  [ "$x" -ge 0 ] && [ "$y" -ge 0 ] && [ $((x + w)) -le "$SCREEN_W" ] && [ $((y + h)) -le "$SCREEN_H" ]
}
# whole_screen_at_rest: the window covers the screen of now, its picture at rest.
whole_screen_at_rest() { place_is "0 0 $SCREEN_W $SCREEN_H" && picture_at_rest; }
# to_whole_screen WHAT: F11, and the screen shows the whole-screen picture at rest.
to_whole_screen() {
  xdotool key F11
  wait_until 10 whole_screen_at_rest || fail "F11 did not show the match on the whole ${SCREEN_W}x$SCREEN_H screen ($1): $(geometry)"
}
# find_window: the game's window, shown in a window of its own with the main menu in it.
find_window() {
  GAME_WINDOW=""
  for _ in $(seq 100); do
    kill -0 "$GAME_PID" 2>/dev/null || fail "the program ended before showing its window"
    GAME_WINDOW=$(xdotool search --onlyvisible --name '^Brastelon$' 2>/dev/null | tail -n 1 || true)
    if [ -n "$GAME_WINDOW" ] && xwd -id "$GAME_WINDOW" -silent >"$WORK/w.xwd" 2>/dev/null &&
      [ "$(probe count "$WORK/w.xwd" field)" -gt $((640 * 480 / 2)) ]; then
      break
    fi
    GAME_WINDOW=""
    sleep 0.1
  done
  [ -n "$GAME_WINDOW" ] || fail "no window showed the main menu"
  xdotool windowfocus "$GAME_WINDOW" 2>/dev/null || true
  sleep 0.3
}

for wm in none openbox; do
  start_resizable_screen 1920 1080
  [ "$wm" = openbox ] && start_window_manager
  prepare_folder
  make_wallpaper "$GAME_DIR/wallpaper.jpg" 8 8

  # A fresh start at each size: the whole screen the game shows there.
  GAME_ARGS=()
  for size in "${SIZES[@]}"; do
    resize_screen $size
    start_game
    wait_for_window
    click_picture 5 210
    wait_until 10 picture_at_rest || fail "the fresh start's match did not come to rest at $size ($wm)"
    screenshot "$WORK/fresh-${size/ /x}.xwd"
    end_game "fresh start at $size ($wm)"
  done

  # The game in a window of its own on the large screen, in a match.
  resize_screen 1920 1080
  GAME_ARGS=(--window)
  start_game
  find_window
  xdotool mousemove --window "$GAME_WINDOW" 5 210 sleep 0.1 click 1
  for size in "${SIZES[@]}"; do
    read -r fx fy fw fh <<<"$(geometry -frame)"
    before=$(geometry)
    resize_screen $size
    if half_on "$fx" "$fy" "$fw" "$fh"; then
      sleep 0.5
      place_is "$before" || fail "at $size the window, mostly on the screen, moved from $before to $(geometry) ($wm)"
    else
      wait_until 5 whole_on || fail "at $size the window stays mostly off the screen: $(geometry -frame) ($wm)"
    fi
    place=$(geometry)
    to_whole_screen "$size, $wm"
    screenshot "$WORK/switched.xwd"
    differ=$(probe diff "$WORK/switched.xwd" "$WORK/fresh-${size/ /x}.xwd")
    [ "$differ" = 0 ] || fail "at $size the whole screen from a window is not a fresh start's ($differ; $wm)"
    xdotool key F11
    wait_until 5 place_is "$place" || fail "at $size F11 brought the window back at $(geometry), not at $place ($wm)"
    echo "ok: at $size ($wm) the window stands at $place and F11 shows a fresh start's whole screen"
  done

  # The screen shrinking while the game is on the whole screen: the window comes back onto it.
  resize_screen 1920 1080
  xdotool windowmove --sync "$GAME_WINDOW" 1200 500 2>/dev/null || true
  wait_until 5 eval '[ "$(geometry | cut -d " " -f 1)" -ge 1100 ]' ||
    fail "the window was not moved for the next case: $(geometry) ($wm)"
  to_whole_screen "1920x1080, $wm"
  resize_screen 800 600
  wait_until 10 whole_screen_at_rest || fail "the whole screen did not follow the screen to 800x600 ($wm): $(geometry)"
  xdotool key F11
  wait_until 5 eval 'whole_on && [ "$(geometry | cut -d " " -f 3-4)" = "640 480" ]' ||
    fail "from the whole screen the window came back at $(geometry -frame), not whole on the 800x600 screen ($wm)"
  echo "ok: shrunk on the whole screen, the window comes back whole on the screen ($wm)"
  end_game "$wm"
  end_round
done
echo PASS
