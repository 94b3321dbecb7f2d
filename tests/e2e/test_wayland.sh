#!/usr/bin/env bash
# The game runs natively under a Wayland compositor with nothing but software
# rendering: weston with its X11 backend and its own software renderer inside
# Xvfb, the game on SDL's Wayland driver in buffers of its own. The menu shows, the
# game waking about once a frame there; a click on the first row starts a match, which
# goes one step for each frame weston shows (weston's own count of its repaints over
# the same seconds, from its timeline), nothing drawn through OpenGL, and the game ends cleanly, having
# written nothing to standard error.
# Skipped, with the reason, where weston is not installed.
source "$(dirname "$0")/lib.sh"

command -v weston >/dev/null || skip "weston is not installed (Debian package weston)"

start_xvfb 1024 768 24
start_weston 1024 768 --timeline

prepare_folder
make_wallpaper "$GAME_DIR/wallpaper.jpg" 8 8
printf '[options]\r\nresolution=1\r\n' >"$GAME_DIR/Config.ini"
# The pace with the drawing as players have it (not the sanitizers' runs' check of every tile).
start_game_on_weston BRASTELON_CHECK_SHORTCUTS=0
# Weston's window covers the X screen; the game fills weston's screen.
set_picture 800 600
wait_until 15 first_frame_shown || fail "no menu on weston's screen"

# Weston's window gets the pointer and the click and hands them to the game;
# the pointer settles before the click.
xdotool mousemove $(to_screen 300 190)
sleep 0.3

# On the menu (a frame every 33 ms, each with its changes) the game wakes about once a
# frame: weston's answers to each frame (the frame taken, a buffer let go) do not wake it
# again, as they did three times a frame. Its main thread's sleeps over two seconds,
# against two and a half a frame at most.
sleeps() { awk '/^voluntary_ctxt_switches/ { print $2 }' "/proc/$GAME_PID/status"; }
s0=$(sleeps) m0=$(monotonic)
sleep 2
s1=$(sleeps) m1=$(monotonic)
menu_frames=$(awk -v a="$m0" -v b="$m1" 'BEGIN { printf "%d", (b - a) * 1000 / 33 + 1 }')
echo "on the menu: $((s1 - s0)) sleeps of the game's in $menu_frames frames at most"
[ $((s1 - s0)) -le $((menu_frames * 5 / 2 + 10)) ] ||
  fail "on the menu the game woke $((s1 - s0)) times in $menu_frames frames"

xdotool mousemove $(to_screen 5 190)
sleep 0.3
xdotool click 1
sleep 0.5
read -r rate pairs <<<"$(probe pace "$SCREEN_FILE" 800 600 4 "$WORK/flights")"
! gl_drawing || fail "the game drew through OpenGL under weston"

# Nothing of the libraries' own on standard error (libdecor says so when it has no plugin).
end_game
kill "$WESTON_PID"
wait "$WESTON_PID" 2>/dev/null || true  # its timeline written out

# Weston's repaints counted over the very times the steps were (the ball's flights to the
# left): its pace changes within a run, so the whole run's would not compare.
repaints=0 frames=0 seconds=0 flights=0
while read -r a b; do
  flights=$((flights + 1))
  read -r n d _ <<<"$(weston_repaints "$a" "$b")"
  repaints=$((repaints + n)) frames=$((frames + d))
  seconds=$(awk -v s="$seconds" -v a="$a" -v b="$b" 'BEGIN { print s + b - a }')
done <"$WORK/flights"
shown=$(awk -v n="$repaints" -v s="$seconds" 'BEGIN { printf "%.1f", (s > 0 ? n / s : 0) }')
echo "weston: $rate steps a second ($pairs pairs of looks); it showed $shown frames a second over the same $(printf %.2f "$seconds") s ($repaints repaints, $frames with the game's changes)"
[ "$pairs" -ge 3 ] || fail "the ball was not seen flying on weston's screen ($pairs pairs of looks)"
[ "$repaints" -ge 30 ] || fail "weston repainted its screen $repaints times in the $seconds s of the ball's flights"
# One step a shown frame: the match's pace is weston's own. The steps and the repaints of the
# flights agree within 5 %, and within a frame at either end of each flight (a repaint just
# before a look may not be on the screen yet).
awk -v r="$rate" -v s="$seconds" -v n="$repaints" -v f="$flights" \
  'BEGIN { d = r * s - n; if (d < 0) d = -d; exit !(d <= n * 0.05 + 2 * f) }' ||
  fail "the match made $rate steps a second while weston showed $shown frames a second ($flights flights)"
echo PASS
