# Helpers for the end-to-end tests: an X server of the game's size, the
# program started from a folder of its own, real key and mouse events, and
# screenshots of the screen.
set -euo pipefail

E2E_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
GAME_BINARY=${1:?usage: test.sh PATH_TO_BRASTELON}
WORK=$(mktemp -d /tmp/brastelon-e2e-XXXXXX)
XVFB_PID=""
GAME_PID=""

cleanup() {
  [ -n "$GAME_PID" ] && kill -9 "$GAME_PID" 2>/dev/null || true
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

fail() { echo "FAIL: $*" >&2; [ -f "$WORK/stderr" ] && sed 's/^/  stderr: /' "$WORK/stderr" >&2; exit 1; }

# start_xvfb W H: a 16-bit X server on a free display number.
start_xvfb() {
  local n
  for n in $(seq 90 140); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 "${1}x${2}x16" -noreset -nolisten tcp >"$WORK/xvfb.log" 2>&1 &
    XVFB_PID=$!
    export DISPLAY=":$n"
    for _ in $(seq 50); do
      [ -e "/tmp/.X11-unix/X$n" ] && xdpyinfo >/dev/null 2>&1 && return 0
      sleep 0.1
    done
    kill "$XVFB_PID" 2>/dev/null || true
  done
  fail "no X server could be started"
}

# prepare_folder: the program in a folder of its own, with a wallpaper.
prepare_folder() {
  GAME_DIR="$WORK/game"
  mkdir -p "$GAME_DIR"
  cp "$GAME_BINARY" "$GAME_DIR/brastelon"
  cp "$(dirname "$GAME_BINARY")/wallpaper.jpg" "$GAME_DIR/wallpaper.jpg" 2>/dev/null ||
    cp "$E2E_DIR/../../assets/wallpaper.jpg" "$GAME_DIR/wallpaper.jpg"
}

# start_game [ENV=VALUE...]: runs the program in the background.
start_game() {
  env SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}" "$@" "$GAME_DIR/brastelon" >"$WORK/stdout" 2>"$WORK/stderr" &
  GAME_PID=$!
}

# wait_for_window: until the game's window exists, then gives it the focus.
wait_for_window() {
  local wid=""
  for _ in $(seq 100); do
    wid=$(xdotool search --name '^Brastelon$' 2>/dev/null | head -n 1 || true)
    [ -n "$wid" ] && break
    kill -0 "$GAME_PID" 2>/dev/null || fail "the program ended before showing its window"
    sleep 0.1
  done
  [ -n "$wid" ] || fail "no window named Brastelon appeared"
  GAME_WINDOW=$wid
  xdotool windowfocus "$wid" 2>/dev/null || true
  sleep 0.5
}

# hold KEY SECONDS: a key held long enough for frames to see it.
hold() { xdotool keydown "$1" sleep "${2:-0.1}" keyup "$1"; }
click_at() { xdotool mousemove "$1" "$2" sleep 0.1 click 1; sleep 0.2; }
screenshot() { xwd -root -silent >"$1"; }
pixels() { python3 "$E2E_DIR/xwdpixels.py" "$@"; }

# wait_exit SECONDS: sets EXIT_STATUS to the program's exit status, or fails
# when it goes on running.
wait_exit() {
  local i
  for i in $(seq $((${1:-10} * 10))); do
    if ! kill -0 "$GAME_PID" 2>/dev/null; then
      EXIT_STATUS=0
      wait "$GAME_PID" || EXIT_STATUS=$?
      GAME_PID=""
      return 0
    fi
    sleep 0.1
  done
  fail "the program did not end"
}
