#!/usr/bin/env bash
# The menus in the real program: the row under the pointer is marked by the
# highlight band, a click on the first row starts a match, Escape returns to
# the main menu and its exit row ends the program, writing the settings.
source "$(dirname "$0")/lib.sh"

SHOTS=${MENU_SHOTS:-}  # a folder to keep the screenshots in, for looking at them

keep() { [ -z "$SHOTS" ] || cp "$1" "$SHOTS/"; }

# band_check FILE: the band of row 1 (pixel rows 180 to 199) lies over all of
# the plain colour across the full width and nowhere else.
band_check() {
  local file=$1 plain band outside
  plain=$(pixels "$file" count 0x00C8 0 180 640 200)
  band=$(pixels "$file" count 0x0475 0 180 640 200)
  outside=$(( $(pixels "$file" count 0x0475) - band ))
  [ "$plain" = 0 ] || fail "$plain pixels of the plain colour left in the band of row 1 ($file)"
  # What the portrait, the caption's lettering and the pointer cover is at most 180 + 264 + 15 columns.
  [ "$band" -ge $((20 * (640 - 180 - 264 - 15))) ] || fail "only $band pixels of the band in row 1 ($file)"
  [ "$outside" = 0 ] || fail "$outside band pixels outside row 1 ($file)"
  [ "$(pixels "$file" at 639 179 639 200)" = "0x00C8 0x00C8" ] || fail "the band reaches beyond its rows ($file)"
}

start_xvfb 640 480
prepare_folder
start_game
wait_for_window

# The pointer over row 1, at the left edge, where the caption has no lettering.
xdotool mousemove 5 190
until_shown 10 "$WORK/menu.xwd" band_check
keep "$WORK/menu.xwd"

# Row 1: one player against the computer. The match has no band and no
# plain menu colour: its background covers the field, the paddles stand on it.
match_check() {
  [ "$(pixels "$1" count 0x0475)" = 0 ] || fail "the band is still shown after starting the match"
  [ "$(pixels "$1" count 0x00C8)" -lt 1000 ] || fail "the menu's plain colour is still shown in the match"
}
click_at 5 190
until_shown 10 "$WORK/match.xwd" match_check
keep "$WORK/match.xwd"

# Escape: back to the main menu, the pointer still over row 1.
hold Escape 0.2
until_shown 10 "$WORK/back.xwd" band_check
keep "$WORK/back.xwd"

# The exit row.
click_at 5 250
end_game "" "the exit row"
[ -f "$GAME_DIR/Config.ini" ] || fail "Config.ini was not written by the exit row"
grep -q 'v_right=450' "$GAME_DIR/Config.ini" || fail "Config.ini lacks the volume bar"
[ ! -s "$WORK/stderr" ] || fail "unexpected messages on standard error"
echo PASS
