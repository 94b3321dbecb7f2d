#!/usr/bin/env bash
# The game in a window of its own, on a 1920x1080 screen at 24 bits under a
# window manager (openbox): --window starts it in a window of the picture's
# own size (twice 640x480 would be higher than 80 % of the screen), centred;
# Alt+Enter and F11 switch to the whole screen and back to the same window;
# while Alt is down Enter holds nothing, nor does the Enter that switched until
# it is let go, so switching in a two-player match serves no ball; a window of another shape shows the picture with bars
# beside it, whose clicks do nothing, while a click on a row does what it does
# on the whole screen.
source "$(dirname "$0")/lib.sh"
command -v openbox >/dev/null || skip "openbox is not installed"

start_xvfb 1920 1080 24
openbox >"$WORK/openbox.log" 2>&1 &
track_pid $!
wm_running() { [[ $(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null) == *"window id"* ]]; }
wait_until 10 wm_running || fail "openbox did not start"
prepare_folder
make_wallpaper "$GAME_DIR/wallpaper.jpg" 8 8
GAME_ARGS=(--window)
start_game

# geometry: "X Y W H" of the game's window (its inside, without the frame).
geometry() {
  xwininfo -id "$GAME_WINDOW" 2>/dev/null | awk '/Absolute upper-left X/ {x = $NF} /Absolute upper-left Y/ {y = $NF}
    /Width:/ {w = $NF} /Height:/ {h = $NF} END {print x, y, w, h}'
}
# A copy of the whole screen, and of the window alone (the window's own pixels, at any place).
screen_shot() { cp "$SCREEN_FILE" "$1"; }
window_shot() { xwd -id "$GAME_WINDOW" -silent >"$1"; }
# field_in FILE X0 Y0 X1 Y1: how many pixels of the box show the menus' plain colour.
field_in() { probe count "$1" field "${@:2}"; }
# menu_in_window: the window's own pixels are mostly the menu's plain colour.
menu_in_window() {
  window_shot "$WORK/w.xwd" && [ "$(field_in "$WORK/w.xwd" 0 0 "$1" "$2")" -gt $(($1 * $2 / 2)) ]
}
place_is() { [ "$(geometry)" = "$1" ]; }
width_is() { [ "$(geometry | cut -d ' ' -f 3)" = "$1" ]; }
# click_window X Y: a click at a point of the window.
click_window() { xdotool mousemove --window "$GAME_WINDOW" "$1" "$2" sleep 0.1 click 1; sleep 0.3; }

# --- started in a window ----------------------------------------------------------
GAME_WINDOW=""
for _ in $(seq 100); do
  kill -0 "$GAME_PID" 2>/dev/null || fail "the program ended before showing its window"
  GAME_WINDOW=$(xdotool search --onlyvisible --name '^Brastelon$' 2>/dev/null | tail -n 1 || true)
  [ -n "$GAME_WINDOW" ] && menu_in_window 640 480 && break
  sleep 0.1
done
[ -n "$GAME_WINDOW" ] && menu_in_window 640 480 || fail "no window showed the main menu"
read -r wx wy ww wh <<<"$(geometry)"
[ "$ww $wh" = "640 480" ] || fail "--window made a window of $ww x $wh, not 640 x 480"
# Centred, give or take the frame the window manager put round it.
[ $((2 * wx + ww - 1920)) -ge -16 ] && [ $((2 * wx + ww - 1920)) -le 16 ] &&
  [ $((2 * wy + wh - 1080)) -ge -60 ] && [ $((2 * wy + wh - 1080)) -le 60 ] || fail "the window is not centred: $wx $wy $ww $wh"
window_place="$wx $wy $ww $wh"
screen_shot "$WORK/s.xwd"
inside=$(field_in "$WORK/s.xwd" "$wx" "$wy" $((wx + ww)) $((wy + wh)))
[ "$inside" -gt $((640 * 480 / 2)) ] || fail "the window on the screen shows only $inside pixels of the menu"
[ "$(field_in "$WORK/s.xwd")" = "$inside" ] || fail "the menu's colour shows outside the window"
echo "ok: --window starts in a centred window of 640x480"

# --- to the whole screen and back ---------------------------------------------------
xdotool windowfocus --sync "$GAME_WINDOW" 2>/dev/null || true
sleep 0.3
# full_screen_shown: the window covers the screen and shows the picture scaled to 1440x1080.
full_screen_shown() {
  [ "$(geometry)" = "0 0 1920 1080" ] && screen_shot "$WORK/s.xwd" &&
    [ "$(field_in "$WORK/s.xwd" 240 0 1680 1080)" -gt $((1440 * 1080 / 2)) ] &&
    [ "$(field_in "$WORK/s.xwd" 0 0 240 1080)" = 0 ]
}
window_shown() { place_is "$window_place" && menu_in_window 640 480; }
for key in alt+Return F11 alt+KP_Enter; do
  xdotool key "$key"
  wait_until 5 full_screen_shown || fail "$key did not take the game to the whole screen: $(geometry)"
  xdotool key "$key"
  wait_until 5 window_shown || fail "$key did not bring back the window at $window_place: $(geometry)"
done
echo "ok: Alt+Enter, F11 and Alt with the keypad's Enter switch to the whole screen and back"

# --- switching in a two-player match serves no ball -----------------------------------
click_window 5 210   # row 2: two players
xdotool mousemove 10 10   # the pointer off the window
# match_waiting FILE: the window shows the match's field with both scores drawn (in white: 0xFFFEFF at
# 24 bits), at rest.
match_waiting() {
  window_shot "$WORK/rest.xwd" && sleep 0.2 && window_shot "$1" && [ "$(probe diff "$WORK/rest.xwd" "$1")" = 0 ] &&
    [ "$(field_in "$1" 0 0 640 480)" -gt $((640 * 480 / 2)) ] &&
    [ "$(probe count "$1" 0xFFFEFF 10 10 40 40)" -gt 20 ] && [ "$(probe count "$1" 0xFFFEFF 590 10 606 40)" -gt 20 ]
}
wait_until 10 match_waiting "$WORK/waiting.xwd" || fail "no match field with its scores at rest in the window"
# To the whole screen letting go of Alt first, Enter held a while after it; back with both together.
xdotool keydown alt keydown Return sleep 0.1 keyup alt sleep 0.4 keyup Return
wait_until 5 width_is 1920 || fail "no whole screen in the match"
sleep 0.3
xdotool key alt+Return
wait_until 5 width_is 640 || fail "no window again in the match"
# The window shows the waiting match again once the game has drawn it there: a served ball never
# comes back to where it waited.
wait_until 5 eval 'window_shot "$WORK/after.xwd"; [ "$(probe diff "$WORK/waiting.xwd" "$WORK/after.xwd")" = 0 ]' ||
  fail "switching with Alt+Enter changed the match (a ball served?): $(probe diff "$WORK/waiting.xwd" "$WORK/after.xwd")"
# Enter alone still serves.
hold Return 0.2
wait_until 5 eval 'window_shot "$WORK/served.xwd"; [ "$(probe diff "$WORK/waiting.xwd" "$WORK/served.xwd")" != 0 ]' ||
  fail "Enter did not serve after the switches"
hold Escape 0.2
echo "ok: Alt+Enter in a match serves no ball, Alt let go first or not; Enter still serves"

# --- a window of another shape: bars beside the picture -------------------------------
xdotool windowsize --sync "$GAME_WINDOW" 1000 480
wait_until 5 width_is 1000 || fail "the window was not resized"
bars_shown() {
  window_shot "$WORK/w.xwd" && [ "$(field_in "$WORK/w.xwd" 180 0 820 480)" -gt $((640 * 480 / 2)) ] &&
    [ "$(probe find "$WORK/w.xwd" 0 0 180 480 not 0)" = none ] && [ "$(probe find "$WORK/w.xwd" 820 0 1000 480 not 0)" = none ]
}
wait_until 5 bars_shown || fail "the resized window does not show the picture between black bars"
read -r wx wy ww wh <<<"$(geometry)"
window_place="$wx $wy $ww $wh"
# The whole screen and back: the window comes back at the size the player gave it.
xdotool key alt+Return
wait_until 5 width_is 1920 || fail "no whole screen from the resized window"
xdotool key alt+Return
wait_until 5 place_is "$window_place" || fail "the window came back at $(geometry), not at $window_place"
wait_until 5 bars_shown || fail "the window back from the whole screen shows no bars"
# Clicks on the exit row in the bars do nothing.
click_window 100 250
click_window 900 250
sleep 0.3
kill -0 "$GAME_PID" 2>/dev/null || fail "a click in a bar beside the picture ended the game"
echo "ok: a resized window shows bars that take no clicks, and comes back at its size from the whole screen"

# --- a change of resolution keeps the window's size -------------------------------------
click_window $((180 + 5)) 230   # options
click_window $((180 + 5)) 210   # resolution: 800x600, shown at 0.8 in the same 640x480 box
sleep 0.5
[ "$(geometry)" = "$window_place" ] || fail "the change of resolution moved or resized the window: $(geometry)"
wait_until 5 bars_shown || fail "the 800x600 picture does not lie between the same bars"
hold Escape 0.2   # back to the main menu, saving
sleep 0.3
# A pointer left still while the window goes to the whole screen lies where it is on the screen: the
# band of its row is drawn there, and a click without moving it takes that row. The point is inside
# the window (at no row of it) and on the exit row of the whole screen (800x600 at 1.8: X 422, Y 250).
read -r wx wy ww wh <<<"$(geometry)"
[ "$wx" -lt 1000 ] && [ $((wx + ww)) -gt 1000 ] && [ "$wy" -lt 450 ] && [ $((wy + wh)) -gt 450 ] ||
  fail "the window at $wx $wy $ww $wh does not hold the screen point 1000 450"
xdotool mousemove 1000 450
sleep 0.3
xdotool key alt+Return
wait_until 5 width_is 1920 || fail "no whole screen from the 800x600 window"
# The band's right end (picture X 761 to 799, Y 242 to 257, right of every caption) mostly its
# colour at 24 bits (the portrait may lie over a part of it).
exit_row_marked() {
  screen_shot "$WORK/s.xwd" && [ "$(probe count "$WORK/s.xwd" 0x008DAC 1610 437 1678 463)" -gt $((68 * 26 / 2)) ]
}
wait_until 5 exit_row_marked || fail "on the whole screen the exit row under the still pointer has no band"
xdotool click 1
wait_exit 10
[ "$EXIT_STATUS" = 0 ] || fail "exit status $EXIT_STATUS after the exit row"
grep -qx 'resolution=1' <(tr -d '\r' <"$GAME_DIR/Config.ini") || fail "Config.ini: $(cat "$GAME_DIR/Config.ini")"
[ "$(grep -c '=' "$GAME_DIR/Config.ini")" = 4 ] || fail "Config.ini holds more than its four entries: $(cat "$GAME_DIR/Config.ini")"
echo "ok: the window keeps its size at 800x600; a pointer left still takes its row on the whole screen; its exit row ends the game; Config.ini keeps its four entries"
