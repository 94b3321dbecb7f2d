#!/usr/bin/env bash
# The game in a window on a Wayland desktop (weston's desktop shell, where the
# decoration library frames SDL's windows), 1920x1080 at 24 bits: --window
# starts it in a 640x480 window with its title bar; F11 and Alt+Enter take it to
# the whole screen (the picture scaled to 1440x1080 between bars) and back to a
# window of that size; a click on a row in the window does what it does on the
# whole screen: the frame round the window lets it through. Skipped, with the
# reason, where weston is not installed.
source "$(dirname "$0")/lib.sh"
command -v weston >/dev/null || skip "weston is not installed (Debian package weston)"

set_picture 640 480
start_xvfb 1920 1080 24
WESTON_SHELL=desktop-shell.so start_weston 1920 1080
prepare_folder
make_wallpaper "$GAME_DIR/wallpaper.jpg" 8 8
GAME_ARGS=(--window)
start_game_on_weston

shot() { cp "$SCREEN_FILE" "$WORK/s.xwd"; }
# picture_box: "X0 Y0 X1 Y1", where the menus' plain colour lies on the screen.
picture_box() { shot && probe find "$WORK/s.xwd" is field | cut -d ' ' -f 1-4; }
window_shown() {
  local x0 y0 x1 y1
  read -r x0 y0 x1 y1 <<<"$(picture_box)"
  [ "$x0" != none ] && [ $((x1 - x0)) = 640 ] && [ $((y1 - y0)) = 480 ]
}
full_screen_shown() { [ "$(picture_box)" = "240 0 1680 1080" ]; }

wait_until 15 window_shown || fail "--window showed no 640x480 window: the picture lies at $(picture_box)"
read -r x0 y0 x1 y1 <<<"$(picture_box)"
# The title bar above the picture: drawn (dark, with the title), not the desktop's pattern.
title=$(probe colours "$WORK/s.xwd" $((x0 + 2)) $((y0 - 20)) $((x1 - 100)) $((y0 - 4)) | sed -n 1p)
[ -n "$title" ] && [ $(( $(cut -d ' ' -f 1 <<<"$title") & 0x808080 )) = 0 ] ||
  fail "no title bar above the window (its strip's commonest colour: $title)"
echo "ok: --window starts in a 640x480 window with its title bar"

# click_two_players WHEN: a click on the row of two players in the window starts the match, and
# Escape brings the menu back. Weston's X11 backend follows the X pointer from its moves within
# weston's window, once it has seen one: to the far corners first, then onto the row.
click_two_players() {
  local x0 y0 x1 y1 menu_marks
  read -r x0 y0 x1 y1 <<<"$(picture_box)"
  menu_marks=$(probe find "$WORK/s.xwd" "$x0" "$y0" "$x1" "$y1" | cut -d ' ' -f 5)
  xdotool mousemove 0 0 sleep 0.2 mousemove 1919 1079 sleep 0.2
  xdotool mousemove $((x0 + 5)) $((y0 + 210)) sleep 0.5 click 1
  match_shown() {
    shot && [ "$(probe find "$WORK/s.xwd" "$x0" "$y0" "$x1" "$y1" | cut -d ' ' -f 5)" -lt $((menu_marks / 3)) ]
  }
  wait_until 5 match_shown || fail "$1, a click on the row of two players in the window started no match" \
    "($(probe find "$WORK/s.xwd" "$x0" "$y0" "$x1" "$y1"), the menu had $menu_marks marks)"
  hold Escape 0.2
  wait_until 5 window_shown || fail "$1, Escape did not bring back the menu in the window"
}
click_two_players "as it started"
echo "ok: a click on a row in the window starts the match"

for key in F11 alt+Return; do
  xdotool key "$key"
  wait_until 5 full_screen_shown || fail "$key did not take the game to the whole screen: the picture lies at $(picture_box)"
  xdotool key "$key"
  wait_until 5 window_shown || fail "$key did not bring back the 640x480 window: the picture lies at $(picture_box)"
done
echo "ok: F11 and Alt+Enter switch to the whole screen and back"
click_two_players "back from the whole screen"
echo "ok: a click on a row in the window back from the whole screen starts the match"
end_game "the game in a window on weston"
