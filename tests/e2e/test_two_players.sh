#!/usr/bin/env bash
# A two-player match in the real program: each paddle moves by its own keys
# only; Space does nothing while the ball waits on the right paddle; after the
# left player's point the ball waits on the left paddle, Enter leaves it there
# and Space serves it towards the right.
#
# The left player's point is made the way the game allows without a rally: the
# right player serves and leaves the match in the same moment, with the ball
# near the right edge of an 800x600 field; back in a 640x480 field that ball
# lies beyond the right edge, which is the left player's point.
source "$(dirname "$0")/lib.sh"

start_xvfb 640 480
prepare_folder
make_wallpaper "$GAME_DIR/wallpaper.jpg" 8 8
start_game
wait_for_window
click_at 5 210   # row 2: two players

# Columns of each paddle that neither a score, the ball nor the wallpaper reaches.
left_cols=(28 33) right_cols=(620 640)
rows() { paddle_rows "$1" "${left_cols[@]}"; paddle_rows "$1" "${right_cols[@]}"; }
paddles_shown() { [ "$(paddle_rows "$1" "${left_cols[@]}")" != none ] && [ "$(paddle_rows "$1" "${right_cols[@]}")" != none ]; }
until_shown 10 "$WORK/match.xwd" paddles_shown

# KEY  PADDLE THAT MOVES  DIRECTION
cases=(
  "w     left  up"
  "s     left  down"
  "Up    right up"
  "Down  right down"
)
screenshot "$WORK/before.xwd"
for c in "${cases[@]}"; do
  read -r key side direction <<<"$c"
  hold "$key" 0.3
  # What the key did, once the game has drawn it: the picture at rest.
  wait_until 5 picture_at_rest || fail "$key: the picture did not come to rest after the key"
  cp "$WORK/rest2.xwd" "$WORK/after.xwd"
  { read -r l_top l_bottom; read -r r_top r_bottom; } < <(rows "$WORK/before.xwd")
  { read -r l_top2 l_bottom2; read -r r_top2 r_bottom2; } < <(rows "$WORK/after.xwd")
  [ "$l_top" != none ] && [ "$r_top" != none ] && [ "$l_top2" != none ] && [ "$r_top2" != none ] ||
    fail "$key: a paddle is missing from the screen"
  if [ "$side" = left ]; then moved=$((l_top2 - l_top)) still=$((r_top2 - r_top)); else moved=$((r_top2 - r_top)) still=$((l_top2 - l_top)); fi
  [ "$still" = 0 ] || fail "$key moved the other paddle by $still rows"
  [ $((l_bottom2 - l_top2)) = $((l_bottom - l_top)) ] && [ $((r_bottom2 - r_top2)) = $((r_bottom - r_top)) ] ||
    fail "$key changed a paddle's height"
  if [ "$direction" = up ]; then [ "$moved" -le -10 ] || fail "$key moved the $side paddle by $moved rows, not up"
  else [ "$moved" -ge 10 ] || fail "$key moved the $side paddle by $moved rows, not down"; fi
  cp "$WORK/after.xwd" "$WORK/before.xwd"
done

# The ball waits on the right paddle for Enter: Space does nothing.
screenshot "$WORK/a.xwd"
hold space 0.3
sleep 0.2
screenshot "$WORK/b.xwd"
[ "$(probe diff "$WORK/a.xwd" "$WORK/b.xwd")" = 0 ] || fail "Space changed the match while the ball waited on the right paddle"
left_score=(10 10 40 40)
left_score_before=$(probe digest "$WORK/a.xwd" "${left_score[@]}")

# The 800x600 field; the right paddle to its right edge.
hold Escape 0.2
click_at 5 230                    # options
click_at 5 210                    # resolution: 800x600, shown at 0.8 on this screen
set_picture 800 600
click_picture 5 290               # back
click_picture 5 210               # two players again
hold Right 1.5                    # 3 pixels a frame up to the edge, X 767
# Enter and Escape together: the right player serves and play stops at once,
# the ball flying left from X 743, still beyond X 640.
xdotool keydown Return keydown Escape sleep 0.2 keyup Return keyup Escape
sleep 0.3
click_picture 5 230               # options
click_picture 5 210               # resolution: back to 640x480
set_picture 640 480
click_picture 5 290               # back
click_picture 5 210               # two players: the first frame finds the ball beyond the edge

# The left player's point: the left score changed, and the ball waits at the
# left paddle's right edge (its left part lies over the paddle).
resting_box() { probe find "$1" 34 45 600 480; }
point_shown() {
  [ "$(probe digest "$1" "${left_score[@]}")" != "$left_score_before" ] ||
    fail "the left score did not change after the ball left the field on the right"
  read -r x0 y0 x1 y1 n <<<"$(resting_box "$1")"
  [ "$x0" = 34 ] && [ "$x1" = 56 ] || fail "the ball does not wait on the left paddle (field box $x0 $y0 $x1 $y1)"
}
until_shown 10 "$WORK/point.xwd" point_shown

# Enter is the right player's serve: it leaves the ball where it is.
hold Return 0.3
sleep 0.2
screenshot "$WORK/enter.xwd"
[ "$(probe diff "$WORK/point.xwd" "$WORK/enter.xwd")" = 0 ] || fail "Enter changed the match while the ball waited on the left paddle"

# Space: the left player's serve, towards the right.
hold space 0.1
ball_flight 40 || fail "no ball seen flying after the left player's serve"
[ "$bx" -gt "$ax" ] && [ "$ax" -gt 27 ] || fail "the ball did not leave the left paddle towards the right ($ax -> $bx)"

end_game
echo PASS
