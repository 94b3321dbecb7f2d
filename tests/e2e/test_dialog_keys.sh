#!/usr/bin/env bash
# Enter, and Escape too, close the error dialog as a player presses them (real key events, to
# whichever window has the keyboard), with and without a window manager: the dialog of a join
# the host refused, shown over the game's own window (which had the keyboard: without a window
# manager nobody gave it to the dialog, and Enter went to the game waiting behind it), and the
# dialog of a start that failed before any window (the pointer away from it). The game then
# ends with status 1.
source "$(dirname "$0")/lib.sh"
command -v openbox >/dev/null || skip "openbox is not installed"

prepare_folder
make_wallpaper "$GAME_DIR/wallpaper.jpg" 8 8
EMPTY_DIR="$WORK/empty"  # a copy without its wallpaper: its start fails
mkdir -p "$EMPTY_DIR"
cp "$GAME_DIR/brastelon" "$EMPTY_DIR/"
# start_host: a host without a screen, on a free port (port); its guests join it with the
# wrong code (wrong).
start_host() {
  port=$(free_udp_port)
  rm -f "$WORK/host.stdout"
  SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$GAME_DIR/brastelon" --host "$port" >"$WORK/host.stdout" 2>"$WORK/host.stderr" &
  track_pid $!
  wait_until 10 grep -q -- --join "$WORK/host.stdout" || fail "the host printed no join line: $(cat "$WORK/host.stderr")"
  read -r _ _ _ code <"$WORK/host.stdout"
  # The same code but its last letter: a host does not answer a code not its own.
  if [ "${code: -1}" = Z ]; then wrong="${code%?}Y"; else wrong="${code%?}Z"; fi
}

# dialog_window TITLE: the shown dialog of that title (a window without a class; the game's has one).
dialog_window() {
  xwininfo -root -tree | awk -v t="\"$1\":" '$2 == t && $3 == "()" { print $1 }' | sed -n 1p
}
# has_keyboard WINDOW: the window has the keyboard's focus.
has_keyboard() { [ "$(xdotool getwindowfocus 2>/dev/null || true)" = "$(($1))" ]; }

# closes KEY TITLE MESSAGE: the dialog of that title shows, has the keyboard, and KEY closes it:
# the game ends with status 1 and MESSAGE on standard error.
closes() {
  local dialog=""
  for _ in $(seq 250); do  # a join nobody answers gives up after 10 s
    kill -0 "$GAME_PID" 2>/dev/null || fail "the game ended before its dialog ($wm)"
    dialog=$(dialog_window "$2")
    [ -n "$dialog" ] && break
    sleep 0.1
  done
  [ -n "$dialog" ] || fail "no dialog titled $2 within 25 s ($wm)"
  wait_until 5 has_keyboard "$dialog" ||
    fail "the dialog '$3' never had the keyboard; $(xdotool getwindowfocus 2>/dev/null || echo 'the pointer') had it ($wm)"
  xdotool key "$1"
  wait_exit 5
  [ "$EXIT_STATUS" = 1 ] || fail "after $1 on the dialog the game ended with status $EXIT_STATUS ($wm)"
  [ "$(cat "$WORK/stderr")" = "$3" ] || fail "not the dialog's message: $(cat "$WORK/stderr") ($wm)"
}

for wm in none openbox; do
  start_xvfb 1024 600 24
  [ "$wm" = openbox ] && start_window_manager
  start_host
  for key in Return Escape; do
    GAME_ARGS=(--join "127.0.0.1:$port" "$wrong")
    start_game
    closes "$key" Brastelon "Brastelon: Nobody answered at 127.0.0.1:$port within 10 seconds (a host with another match code, or running another version of the game, does not answer)."
    echo "ok: $key closes the dialog of a join nobody answered, over the game's window ($wm)"
  done
  GAME_ARGS=()
  xdotool mousemove 0 0
  env SDL_AUDIODRIVER=dummy "$EMPTY_DIR/brastelon" >"$WORK/stdout" 2>"$WORK/stderr" &
  GAME_PID=$!
  closes Return brastelon "brastelon: Cannot open file $EMPTY_DIR/wallpaper.jpg. (No such file or directory)"
  echo "ok: Return closes the dialog of a failed start ($wm)"
  end_round
done
echo PASS
