#!/usr/bin/env bash
# The pointer on a 1280x720 screen, where the picture is scaled by 1.5 (640x480)
# or 1.2 (800x600) into the middle 960 columns, with black bars beside it.
# A click in a bar does nothing, not even on the rows of the main menu that
# start a match or end the game. A change of resolution keeps the pointer on
# the picture pixel it stood on (the nearest one when the new picture is
# smaller), so a second click on the resolution row without moving the mouse
# switches the resolution back.
source "$(dirname "$0")/lib.sh"
source "$E2E_DIR/options_lib.sh"

start_xvfb 1280 720
prepare_folder
start_game
wait_for_window

menu_shown() { [ "$(probe count "$1" 0x00C8)" -gt $((SCREEN_W * SCREEN_H / 2)) ]; }

# --- clicks in the bars --------------------------------------------------------
read -r _ row1 <<<"$(to_screen 5 190)"   # one player
read -r _ row4 <<<"$(to_screen 5 250)"   # exit
for at in "80 $row1" "1200 $row1" "1200 $row4" "0 $row4" "1279 $row1"; do
  click_at $at
  sleep 0.3
  kill -0 "$GAME_PID" 2>/dev/null || fail "a click in the bar at $at ended the game"
  screenshot "$WORK/menu.xwd"
  menu_shown "$WORK/menu.xwd" || fail "a click in the bar at $at left the main menu"
done
click_picture 5 190   # on the picture, the same row starts the match
wait_until 10 eval 'screenshot "$WORK/match.xwd"; ! menu_shown "$WORK/match.xwd"' ||
  fail "a click on the picture's first row did not start the match"
hold Escape 0.2

# --- the pointer across changes of resolution -----------------------------------
# options_state after the picture has settled, without moving the pointer.
shown_options() {
  local _
  for _ in $(seq 30); do
    sleep 0.1
    screenshot "$WORK/o.xwd"
    options_state "$WORK/o.xwd" >/dev/null && { options_state "$WORK/o.xwd"; return 0; }
  done
  return 1
}
# pointer_at X Y: the system pointer lies within a screen pixel of picture pixel X Y.
pointer_at() {
  local want px py
  read -r -a want <<<"$(to_screen "$1" "$2")"
  eval "$(xdotool getmouselocation --shell)"
  px=$X py=$Y
  [ $((px - want[0])) -ge -1 ] && [ $((px - want[0])) -le 1 ] && [ $((py - want[1])) -ge -1 ] && [ $((py - want[1])) -le 1 ] ||
    fail "the pointer stands at $px,$py on the screen, not at picture pixel $1,$2 (screen ${want[*]}) of $PICTURE_W x $PICTURE_H"
}

set_picture 640 480
click_picture 5 230   # options
shown_options >/dev/null || fail "no options screen"
# MOVE TO (picture pixel, or - for a click without moving) | THEN SHOWN | POINTER ON
steps=(
  "5 210   | 800 600 | 5 210"
  "-       | 640 480 | 5 210"   # the second click, the mouse unmoved: back to 640x480
  "-       | 800 600 | 5 210"
  "780 210 | 640 480 | 639 210" # beyond the smaller picture: at its right edge
  "-       | 800 600 | 639 210"
)
for step in "${steps[@]}"; do
  IFS='|' read -r move size on <<<"$step"
  move=$(echo $move) size=$(echo $size) on=$(echo $on)
  [ "$move" = - ] || point_picture $move
  sleep 0.6   # no double click with the click before
  xdotool click 1
  set_picture $size
  state=$(shown_options) || fail "no options screen after the click (moved to '$move')"
  [ "${state%% *}" = "${size%% *}" ] || fail "after the click (moved to '$move') the picture is ${state%% *} wide, not ${size%% *}"
  pointer_at $on
done

end_game
echo PASS
