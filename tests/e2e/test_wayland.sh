#!/usr/bin/env bash
# The game runs natively under a Wayland compositor with nothing but software
# rendering: weston with its X11 backend and its own software renderer inside
# Xvfb, the game on SDL's Wayland driver in buffers of its own. The menu shows, a
# click on the first row starts a match, which goes one step for each frame weston
# shows (weston's own count of its repaints over the same seconds, from its
# timeline), nothing drawn through OpenGL, and the game ends cleanly, having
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
xdotool mousemove $(to_screen 5 190)
sleep 0.3
xdotool click 1
sleep 0.5
t0=$(monotonic)
read -r rate pairs <<<"$(probe pace "$SCREEN_FILE" 800 600 4)"
t1=$(monotonic)
! gl_drawing || fail "the game drew through OpenGL under weston"

# Nothing of the libraries' own on standard error (libdecor says so when it has no plugin).
end_game
kill "$WESTON_PID"
wait "$WESTON_PID" 2>/dev/null || true  # its timeline written out

read -r repaints frames <<<"$(weston_repaints "$t0" "$t1")"
shown=$(awk -v n="$repaints" -v a="$t0" -v b="$t1" 'BEGIN { printf "%.1f", n / (b - a) }')
echo "weston: $rate steps a second ($pairs pairs of looks); it showed $shown frames a second ($repaints repaints, $frames with the game's changes)"
[ "$pairs" -ge 3 ] || fail "the ball was not seen flying on weston's screen ($pairs pairs of looks)"
[ "$repaints" -ge 40 ] || fail "weston repainted its screen $repaints times in $(awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }') s"
# One step a shown frame: the match's pace is weston's own. (Not every repaint takes a
# frame with changes: a ball resting before a serve changes nothing.)
awk -v r="$rate" -v s="$shown" 'BEGIN { exit !(r >= s * 0.95 && r <= s * 1.05) }' ||
  fail "the match made $rate steps a second while weston showed $shown frames a second"
echo PASS
