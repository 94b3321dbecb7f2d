#!/usr/bin/env bash
# A match stops while the game's window has lost the input focus to another
# program's window, and goes on from where it stopped when the focus comes
# back: in a one-player match the ball is always moving, yet the screen stays
# the same while the game is away, and afterwards the ball is first seen a few
# steps from where it stood, with the scores unchanged.
source "$(dirname "$0")/lib.sh"

start_xvfb 640 480
prepare_folder
make_wallpaper "$GAME_DIR/wallpaper.jpg" 8 8
start_game
wait_for_window

start_other_program

click_at 5 190   # one player: the computer serves at once
# Away while the ball crosses the middle of the field.
wait_until 10 eval 'screenshot "$WORK/s.xwd"; read -r x y <<<"$(ball_at "$WORK/s.xwd")"; [ "$x" != none ] && [ "$x" -gt 150 ] && [ "$x" -lt 450 ]' ||
  fail "no ball seen in the middle of the field"
xdotool windowfocus "$OTHER_WINDOW"
wait_until 10 picture_at_rest || fail "the match did not stop in 10 s once another window had the focus"
cp "$WORK/rest2.xwd" "$WORK/away.xwd"
read -r ax ay <<<"$(ball_at "$WORK/away.xwd")"
[ "$ax" != none ] || fail "no whole ball on the screen when the focus went away"
sleep 1.5   # 90 steps of the ball, had the match gone on
screenshot "$WORK/away2.xwd"
[ "$(probe diff "$WORK/away.xwd" "$WORK/away2.xwd")" = 0 ] || fail "the screen changed while another window had the focus"

# Back: the first frame is black (the screen was given up), then the match
# goes on from where it stood.
back_at=$(monotonic)
xdotool windowfocus "$GAME_WINDOW"
resumed=0
for _ in $(seq 200); do
  screenshot "$WORK/back.xwd"
  seen_at=$(monotonic)
  [ "$(probe diff "$WORK/away.xwd" "$WORK/back.xwd")" != 0 ] || continue
  [ "$(probe count "$WORK/back.xwd" 0x0000)" -lt 100000 ] || continue
  resumed=1
  break
done
[ "$resumed" = 1 ] || fail "the match did not go on after the focus came back"
read -r bx by <<<"$(ball_at "$WORK/back.xwd")"
[ "$bx" != none ] || fail "no whole ball on the screen after the focus came back"
# A few steps from it: 10 of 10 pixels across (8 down), or as many as the game could have made
# since the focus came back where the look that saw it came later (a loaded machine).
far=$(awk -v a="$back_at" -v b="$seen_at" 'BEGIN { n = int((b - a) * 60) + 2; print (n > 10 ? n * 10 : 100) }')
[ $((bx - ax)) -le "$far" ] && [ $((ax - bx)) -le "$far" ] && [ $((by - ay)) -le $((far * 8 / 10)) ] && [ $((ay - by)) -le $((far * 8 / 10)) ] ||
  fail "the ball went on from $bx,$by, not within $far pixels of $ax,$ay where it stood"
for box in "10 10 40 40" "590 10 606 40"; do
  [ "$(probe digest "$WORK/back.xwd" $box)" = "$(probe digest "$WORK/away.xwd" $box)" ] ||
    fail "a score changed while the game was away (box $box)"
done

end_game
echo PASS
