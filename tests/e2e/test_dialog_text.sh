#!/usr/bin/env bash
# The error dialog shows its whole text in every locale: a message naming a folder "Élan" is as
# wide under the C locale as under a UTF-8 one (SDL's dialog measures and draws the text in the
# locale it finds, and stopped at the "É" under the C locale).
source "$(dirname "$0")/lib.sh"

start_xvfb 1024 600 24
GAME_DIR="$WORK/Élan"
mkdir -p "$GAME_DIR"
cp "$GAME_BINARY" "$GAME_DIR/brastelon"  # no wallpaper.jpg: the start fails with a dialog

# dialog_width LOCALE: the width of the dialog that the failed start shows.
dialog_width() {
  env LC_ALL="$1" SDL_AUDIODRIVER=dummy "$GAME_DIR/brastelon" >"$WORK/stdout" 2>"$WORK/stderr" &
  GAME_PID=$!
  local dialog="" width
  for _ in $(seq 100); do
    dialog=$(xwininfo -root -tree | awk '!found && $2 == "\"brastelon\":" && $3 == "()" { print $1; found = 1 }')
    [ -n "$dialog" ] && break
    sleep 0.1
  done
  [ -n "$dialog" ] || fail "no dialog under $1"
  width=$(xwininfo -id "$dialog" | awk '/Width:/ { print $2 }')
  kill -TERM "$GAME_PID"
  wait_exit 5
  echo "$width"
}

utf8=$(dialog_width C.UTF-8)
c=$(dialog_width C)
echo "dialog width: $utf8 under C.UTF-8, $c under C"
[ "$c" = "$utf8" ] || fail "the dialog's text is cut under the C locale ($c pixels, $utf8 under C.UTF-8)"
grep -q "Élan/wallpaper.jpg" "$WORK/stderr" || fail "standard error does not name the folder whole"
echo PASS
