#!/usr/bin/env bash
# The letter keys by their label: on a French keyboard the left paddle goes up
# by the key labelled W (where a US keyboard has Z) and the key labelled Z
# does nothing; on a Russian keyboard, whose letter keys carry Cyrillic
# letters, by the key in W's place. The game follows a change of layout while
# it runs; the arrows stay the arrows on every layout.
#
# xdotool presses the key that the layout labels with a letter; a key that the
# layout lacks it would add to the layout, so under the Russian layout the
# keys are sent by their keycode (25 is W's place, 39 S's, 52 Z's).
source "$(dirname "$0")/lib.sh"

start_xvfb 640 480
setxkbmap -layout fr
prepare_folder
make_wallpaper "$GAME_DIR/wallpaper.jpg" 8 8
start_game   # started under the French layout
wait_for_window
click_at 5 210   # two players: the ball waits on the right paddle, nothing moves by itself

# Columns of each paddle that neither a score, the ball nor the wallpaper reaches.
left_cols=(28 33) right_cols=(620 640)
paddles_shown() { [ "$(paddle_rows "$1" "${left_cols[@]}")" != none ] && [ "$(paddle_rows "$1" "${right_cols[@]}")" != none ]; }
until_shown 10 "$WORK/match.xwd" paddles_shown

# moved KEY: "LEFT RIGHT", the rows each paddle moved while KEY was held.
moved() {
  local l0 r0 l1 r1
  screenshot "$WORK/before.xwd"
  hold "$1" 0.3
  # What the key did, once the game has drawn it: the picture at rest.
  wait_until 5 picture_at_rest || fail "$1: the picture did not come to rest after the key"
  cp "$WORK/rest2.xwd" "$WORK/after.xwd"
  read -r l0 _ <<<"$(paddle_rows "$WORK/before.xwd" "${left_cols[@]}")"
  read -r r0 _ <<<"$(paddle_rows "$WORK/before.xwd" "${right_cols[@]}")"
  read -r l1 _ <<<"$(paddle_rows "$WORK/after.xwd" "${left_cols[@]}")"
  read -r r1 _ <<<"$(paddle_rows "$WORK/after.xwd" "${right_cols[@]}")"
  [ "$l0" != none ] && [ "$r0" != none ] && [ "$l1" != none ] && [ "$r1" != none ] ||
    fail "$1: a paddle is missing from the screen"
  echo "$((l1 - l0)) $((r1 - r0))"
}

# LAYOUT  KEY   WHAT MOVES (left or right paddle, up or down; none)
cases=(
  "fr  w     left up"      # the key labelled W, at Z's place on a US keyboard
  "fr  z     none"         # the key at W's place, labelled Z: no key of the game
  "fr  s     left down"
  "ru  25    left up"      # W's place, labelled with a Cyrillic letter: W by its place
  "ru  52    none"         # Z's place: Z is no key of the game on any layout
  "ru  39    left down"
  "ru  Up    right up"
  "ru  Down  right down"
  "fr  w     left up"      # back to French while the game runs
  "fr  z     none"
  "fr  s     left down"
  "us  w     left up"
  "us  s     left down"
)
layout=fr
for c in "${cases[@]}"; do
  read -r want_layout key side direction <<<"$c"
  if [ "$want_layout" != "$layout" ]; then
    setxkbmap -layout "$want_layout"
    layout=$want_layout
    sleep 0.3
  fi
  read -r left right <<<"$(moved "$key")"
  case "$side $direction" in
    "left up") [ "$left" -le -10 ] && [ "$right" = 0 ] ;;
    "left down") [ "$left" -ge 10 ] && [ "$right" = 0 ] ;;
    "right up") [ "$right" -le -10 ] && [ "$left" = 0 ] ;;
    "right down") [ "$right" -ge 10 ] && [ "$left" = 0 ] ;;
    "none ") [ "$(probe diff "$WORK/before.xwd" "$WORK/after.xwd")" = 0 ] ;;
  esac || fail "layout $layout, key $key: the paddles moved by $left and $right rows, not '$side $direction'"
done

end_game
echo PASS
