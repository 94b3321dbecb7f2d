#!/usr/bin/env bash
# The game takes the whole screen with its picture, and a close request ends it
# cleanly, writing the settings.
source "$(dirname "$0")/lib.sh"

start_xvfb 640 480
prepare_folder
start_game
wait_for_window
sleep 1
screenshot "$WORK/menu.xwd"
[ "$(pixels "$WORK/menu.xwd" size)" = "640 480" ] || fail "unexpected screen size"
# The field colour, stored raw, fills most of the screen around the menu's pictures.
plain=$(pixels "$WORK/menu.xwd" count 0x00C8)
[ "$plain" -gt 150000 ] || fail "only $plain pixels of the field colour on the screen"

end_game
[ -f "$GAME_DIR/Config.ini" ] || fail "Config.ini was not written on close"
grep -q 'resolution=0' "$GAME_DIR/Config.ini" || fail "Config.ini lacks the resolution"
[ ! -s "$WORK/stderr" ] || fail "unexpected messages on standard error"
echo PASS
