#!/usr/bin/env bash
# The game runs natively under a Wayland compositor with nothing but software
# rendering: weston with its X11 backend and its own software renderer inside
# Xvfb, the game on SDL's Wayland driver (OpenGL through the processor, the only
# way SDL draws there). The menu shows, a click on the first row starts a match,
# which goes one step a refresh of weston's screen, and the game ends cleanly, having written
# nothing to standard error.
# Skipped, with the reason, where weston is not installed.
source "$(dirname "$0")/lib.sh"

command -v weston >/dev/null || skip "weston is not installed (Debian package weston)"

start_xvfb 1024 768 24
export XDG_RUNTIME_DIR="$WORK/runtime"
mkdir -m 0700 "$XDG_RUNTIME_DIR"
socket=brastelon-e2e
# The kiosk shell: every window full screen, nothing else on the screen.
weston --backend=x11-backend.so --use-pixman --shell=kiosk-shell.so --socket="$socket" --width=1024 --height=768 \
  --idle-time=0 >"$WORK/weston.log" 2>&1 &
track_pid $!
wait_until 10 test -S "$XDG_RUNTIME_DIR/$socket" || fail "weston did not start: $(tail -n 3 "$WORK/weston.log")"
sleep 1  # its shell and its window on the X screen

prepare_folder
make_wallpaper "$GAME_DIR/wallpaper.jpg" 8 8
printf '[options]\r\nresolution=1\r\n' >"$GAME_DIR/Config.ini"
# (Under the sanitizers no leak check: Mesa unloads its driver before the check, leaks and all.)
start_game SDL_VIDEODRIVER=wayland WAYLAND_DISPLAY="$socket" ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
# Weston's window covers the X screen; the game fills weston's screen.
wait_until 15 first_frame_shown || fail "no menu on weston's screen"

# Weston's window gets the pointer and the click and hands them to the game;
# the pointer settles before the click.
set_picture 800 600
xdotool mousemove $(to_screen 300 190)
sleep 0.3
xdotool mousemove $(to_screen 5 190)
sleep 0.3
xdotool click 1
xdotool keydown w
sleep 0.5
read -r rate pairs <<<"$(probe pace "$SCREEN_FILE" 800 600 4)"
xdotool keyup w
echo "weston: $rate steps a second ($pairs pairs of looks)"
[ "$pairs" -ge 3 ] || fail "the ball was not seen flying on weston's screen ($pairs pairs of looks)"
awk -v r="$rate" 'BEGIN { exit !(r >= 40 && r <= 66) }' || fail "the match made $rate steps a second under weston"

# Nothing of the libraries' own on standard error (libdecor says so when it has no plugin).
end_game
echo PASS
