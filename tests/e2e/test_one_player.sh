#!/usr/bin/env bash
# A one-player match in the real program: row 1 starts it, the computer serves
# at once, silently, towards the left player, the ball flies across the field,
# and when the left player keeps out of its way the computer's point shows in
# the right score.
source "$(dirname "$0")/lib.sh"

start_xvfb 640 480
prepare_folder
make_wallpaper "$GAME_DIR/wallpaper.jpg" 8 8
mix="$WORK/mix.raw"
SDL_AUDIODRIVER=disk start_game SDL_DISKAUDIOFILE="$mix" SDL_DISKAUDIODELAY=10
wait_for_window
offset=$(mix_size "$mix")

# Row 1; the left player takes the paddle to the top edge at once and keeps it
# there. (A serve sent steeply upwards can still meet it; the rally then goes on.)
xdotool mousemove 5 190 click 1 keydown w

# The ball in flight: two screenshots with the whole ball in the field.
ball_flight 60 || fail "no ball seen flying in the field"
# Served by the computer from the right paddle, the ball goes left, and between
# the paddles nothing but the ball changed.
[ "$bx" -lt "$ax" ] || fail "the ball went right ($ax -> $bx) after the computer's serve"
[ "$(mix_peaks "$mix" "$offset")" = "0 0" ] || fail "a sound before the ball reached a paddle (peaks $(mix_peaks "$mix" "$offset"))"
read -r n x0 y0 x1 y1 <<<"$(probe diff "$WORK/a.xwd" "$WORK/b.xwd" 34 45 606 480)"
lo_x=$((ax < bx ? ax : bx)) lo_y=$((ay < by ? ay : by))
hi_x=$((ax > bx ? ax : bx)) hi_y=$((ay > by ? ay : by))
[ "$x0" -ge "$lo_x" ] && [ "$y0" -ge "$lo_y" ] && [ "$x1" -le $((hi_x + 29)) ] && [ "$y1" -le $((hi_y + 29)) ] ||
  fail "between the paddles the screen changed at $x0,$y0-$x1,$y1, beyond the ball ($ax,$ay and $bx,$by)"

sleep 1   # the paddle reaches the top edge in 36 frames
xdotool keyup w

# The right score, left of the right paddle's columns: "0" at the start.
score_box=(590 10 606 40)
start_digest=$(probe digest "$WORK/a.xwd" "${score_box[@]}")
[ "$(probe count "$WORK/a.xwd" 0xFFFF "${score_box[@]}")" -gt 20 ] || fail "no score drawn in white at (590, 10)"

# A point for the computer: the score area changes and stays changed (the ball
# passing over it would not stay). A left player who won a rally serves again.
changed=0
previous=""
for _ in $(seq 100); do
  hold space 0.05
  sleep 0.1
  screenshot "$WORK/s.xwd"
  digest=$(probe digest "$WORK/s.xwd" "${score_box[@]}")
  if [ "$digest" != "$start_digest" ] && [ "$digest" = "$previous" ]; then changed=1; break; fi
  previous=$digest
done
[ "$changed" = 1 ] || fail "the right score did not change while the left player stayed away"

end_game
echo PASS
