# Helpers for the end-to-end tests: an X server of the game's size, the
# program started from a folder of its own, real key and mouse events, and
# screenshots of the screen.
set -euo pipefail
# A command that fails where nothing expected it ends the test (set -e): it says which, as a
# failure (set -E: inside functions too; only the test's own shell speaks, not a subshell).
set -E
trap 'status=$?; [ "$BASHPID" != "$$" ] || echo "FAIL: ${BASH_SOURCE[0]##*/} line $LINENO: \`$BASH_COMMAND\` ended with status $status" >&2' ERR

E2E_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
GAME_BINARY=${1:?usage: test.sh PATH_TO_BRASTELON}
WORK=$(mktemp -d /tmp/brastelon-e2e-XXXXXX)
# The X server keeps its screen in a file here too (in memory where /dev/shm is):
# it can be read at any moment without asking the server, which a screenshot
# would hold up for the game while it copies the whole screen.
FB_DIR=$(mktemp -d /dev/shm/brastelon-fb-XXXXXX 2>/dev/null || mktemp -d "$WORK/fb-XXXXXX")
# Under the sanitizers every process reads the leak suppressions, one that runs as another user
# too, who may not reach the checkout: a copy anyone may read, in the test's own folder.
if [[ "${LSAN_OPTIONS:-}" =~ suppressions=([^:]*) ]] && [ -r "${BASH_REMATCH[1]}" ]; then
  cp "${BASH_REMATCH[1]}" "$WORK/lsan.supp"
  chmod 644 "$WORK/lsan.supp"
  export LSAN_OPTIONS=${LSAN_OPTIONS/suppressions=${BASH_REMATCH[1]}/suppressions=$WORK/lsan.supp}
fi
XVFB_PID=""
GAME_PID=""
OTHER_PIDS=()  # further programs a test started (track_pid), ended with the test

# (The folder goes only once what was told to end has ended: a game ending on SIGTERM writes
# its settings there, which a removal under way failed on, "Directory not empty".)
cleanup() {
  [ -n "$GAME_PID" ] && kill -9 "$GAME_PID" 2>/dev/null || true
  local pid alive
  for pid in "${OTHER_PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in ${X_SERVER_PIDS[@]+"${X_SERVER_PIDS[@]}"}; do kill "$pid" 2>/dev/null || true; done
  for _ in $(seq 100); do
    alive=""
    for pid in ${GAME_PID:+"$GAME_PID"} "${OTHER_PIDS[@]}" ${X_SERVER_PIDS[@]+"${X_SERVER_PIDS[@]}"}; do
      kill -0 "$pid" 2>/dev/null && alive=1 && break
    done
    [ -n "$alive" ] || break
    sleep 0.05
  done
  for pid in ${GAME_PID:+"$GAME_PID"} "${OTHER_PIDS[@]}"; do kill -9 "$pid" 2>/dev/null || true; done
  rm -rf "$WORK" "$FB_DIR"
}
track_pid() { OTHER_PIDS+=("$1"); }
trap cleanup EXIT

fail() { echo "FAIL: $*" >&2; [ -f "$WORK/stderr" ] && sed 's/^/  stderr: /' "$WORK/stderr" >&2; exit 1; }
# skip REASON: the test cannot run here (ctest counts it as skipped).
skip() { echo "SKIP: $*"; exit 77; }

# start_xvfb W H [DEPTH]: an X server (16 bits unless told) on a display of its
# own, XVFB_PID. The server takes a free display number itself (-displayfd: it
# writes the number once it takes connections there), so two test runs on one
# machine never share a screen, and a number another server holds is never
# mistaken for this one's. Every server started here ends with the test.
start_xvfb() {
  local depth=${3:-16}
  SCREEN_W=$1 SCREEN_H=$2 SCREEN_DEPTH=$depth SCREEN_FILE="$FB_DIR/Xvfb_screen0"
  start_x_server Xvfb -screen 0 "${1}x${2}x${depth}" -noreset -nolisten tcp -fbdir "$FB_DIR"
  XVFB_PID=$X_SERVER_PID
}

# start_x_server PROGRAM ARGS...: PROGRAM (Xvfb, Xephyr) started with -displayfd, and
# waited for (20 s at most) until its pid runs and its own display answers; sets
# X_SERVER_PID and exports DISPLAY. A server that ends before it takes a display (it
# lost a race for its lock to another one starting) is started again, 5 times at most.
X_SERVER_PIDS=()
start_x_server() {
  local tries log number deadline
  for tries in 1 2 3 4 5; do
    log=$(mktemp "$WORK/x-server-XXXXXX.log")
    number="$log.display"
    : >"$number"
    "$@" -displayfd 3 3>"$number" >"$log" 2>&1 &
    X_SERVER_PID=$!
    X_SERVER_PIDS+=("$X_SERVER_PID")
    deadline=$((SECONDS + 20))
    # The number comes in one write, with its newline.
    until [ "$(wc -l <"$number")" -ge 1 ] && DISPLAY=":$(sed -n 1p "$number")" xdpyinfo >/dev/null 2>&1 &&
      kill -0 "$X_SERVER_PID" 2>/dev/null; do
      kill -0 "$X_SERVER_PID" 2>/dev/null || break
      [ "$SECONDS" -lt "$deadline" ] ||
        fail "$1 took no display within 20 s (display number written: '$(sed -n 1p "$number")'): $(tail -n 3 "$log")"
      sleep 0.1
    done
    if kill -0 "$X_SERVER_PID" 2>/dev/null; then
      export DISPLAY=":$(sed -n 1p "$number")"
      return 0
    fi
    wait "$X_SERVER_PID" 2>/dev/null || true
    forget_x_server "$X_SERVER_PID"
  done
  fail "$1 ended before it took a display, 5 times: $(tail -n 3 "$log")"
}

# stop_xvfb [PID]: the X server PID (XVFB_PID unless told) ended and waited for.
stop_xvfb() {
  local pid=${1:-$XVFB_PID}
  [ -n "$pid" ] || return 0
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  forget_x_server "$pid"
  [ "$pid" != "$XVFB_PID" ] || XVFB_PID=""
}
forget_x_server() {
  local pid kept=()
  for pid in ${X_SERVER_PIDS[@]+"${X_SERVER_PIDS[@]}"}; do [ "$pid" = "$1" ] || kept+=("$pid"); done
  X_SERVER_PIDS=(${kept[@]+"${kept[@]}"})
}

# prepare_folder: the program in a folder of its own, with a wallpaper.
prepare_folder() {
  GAME_DIR="$WORK/game"
  mkdir -p "$GAME_DIR"
  cp "$GAME_BINARY" "$GAME_DIR/brastelon"
  cp "$(dirname "$GAME_BINARY")/wallpaper.jpg" "$GAME_DIR/wallpaper.jpg" 2>/dev/null ||
    cp "$E2E_DIR/../../assets/wallpaper.jpg" "$GAME_DIR/wallpaper.jpg"
}

# start_game [ENV=VALUE...]: runs the program in the background, with the options in GAME_ARGS.
GAME_ARGS=()
# (Its output files are made afresh before it starts: a wait for a line in them must never see the
# last game's, which stays until the new game's shell has opened them.)
start_game() {
  rm -f "$WORK/stdout" "$WORK/stderr"
  env SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}" "$@" "$GAME_DIR/brastelon" ${GAME_ARGS[@]+"${GAME_ARGS[@]}"} \
    >"$WORK/stdout" 2>"$WORK/stderr" &
  GAME_PID=$!
}

# wait_for_window: until the game's window shows its first frame, then gives
# it the focus. (The window is made again while the renderer is chosen, so the
# first one seen may be gone a moment later; the one that shows a frame stays.)
wait_for_window() {
  local wid=""
  for _ in $(seq 100); do
    kill -0 "$GAME_PID" 2>/dev/null || fail "the program ended before showing its window"
    wid=$(xdotool search --onlyvisible --name '^Brastelon$' 2>/dev/null | tail -n 1 || true)
    [ -n "$wid" ] && first_frame_shown && break
    wid=""
    sleep 0.1
  done
  [ -n "$wid" ] || fail "no window named Brastelon showed a frame"
  GAME_WINDOW=$wid
  xdotool windowfocus "$wid" 2>/dev/null || true
  sleep 0.5
}

# first_frame_shown: the screen shows the game's main menu, whose plain colour
# fills most of the picture at any picture size, on a screen of any shape.
first_frame_shown() {
  xwd -root -silent >"$WORK/first.xwd" 2>/dev/null || return 1
  [ "$(probe count "$WORK/first.xwd" field)" -gt "$(awk -v sw="$SCREEN_W" -v sh="$SCREEN_H" -v pw="$PICTURE_W" \
    -v ph="$PICTURE_H" 'BEGIN { s = sw / pw; if (sh / ph < s) s = sh / ph; print int(pw * s * ph * s / 2) }')" ]
}

# start_weston W H [--timeline] [ARGS...]: a Wayland compositor on the X screen (weston
# with its X11 backend, its own software renderer and the kiosk shell: every window full
# screen, nothing else on its screen; WESTON_SHELL=desktop-shell.so gives its desktop,
# where windows are windows), its window of W x H at the X screen's top left.
# Its socket is WAYLAND_SOCKET in XDG_RUNTIME_DIR. With --timeline, WESTON_TIMELINE
# gets a line for each repaint of its screen (core_repaint_begin ... with its monotonic
# time) and each surface's damage it takes (which costs weston a little each frame).
start_weston() {
  local w=$1 h=$2 timeline=()
  shift 2
  WESTON_TIMELINE="$WORK/weston-timeline"
  if [ "${1:-}" = --timeline ]; then
    timeline=(--logger-scopes=timeline --log="$WESTON_TIMELINE")
    shift
  fi
  export XDG_RUNTIME_DIR="$WORK/runtime"
  mkdir -p -m 0700 "$XDG_RUNTIME_DIR"
  WAYLAND_SOCKET=brastelon-e2e
  rm -f "$XDG_RUNTIME_DIR/$WAYLAND_SOCKET"
  weston --backend=x11-backend.so --use-pixman --shell="${WESTON_SHELL:-kiosk-shell.so}" --socket="$WAYLAND_SOCKET" --width="$w" \
    --height="$h" --idle-time=0 "${timeline[@]}" "$@" >"$WORK/weston.log" 2>&1 &
  WESTON_PID=$!
  track_pid "$WESTON_PID"
  wait_until 10 test -S "$XDG_RUNTIME_DIR/$WAYLAND_SOCKET" || fail "weston did not start: $(tail -n 3 "$WORK/weston.log")"
  # Its window on the X screen, which takes the X keyboard's focus (no window manager gives it):
  # weston hands keys to the focused Wayland window only while its own X window has the focus.
  wait_until 10 eval 'xdotool search --onlyvisible --class "^weston" >/dev/null 2>&1' ||
    fail "weston showed no window on the X screen: $(tail -n 3 "$WORK/weston.log")"
  xdotool search --onlyvisible --class '^weston' windowfocus 2>/dev/null || true
}

# start_game_on_weston [ENV=VALUE...]: the game on SDL's Wayland driver in weston's screen.
# (Under the sanitizers no leak check: a renderer's Mesa unloads its driver before the check.)
start_game_on_weston() {
  start_game SDL_VIDEODRIVER=wayland WAYLAND_DISPLAY="$WAYLAND_SOCKET" \
    ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" "$@"
}

# weston_repaints T0 T1: how many times weston repainted its screen between two
# monotonic times (seconds), and how many of those repaints took a surface's damage
# (the game's: nothing else is on weston's screen): "REPAINTS WITH_DAMAGE".
weston_repaints() {
  "$PYTHON" -S - "$WESTON_TIMELINE" "$1" "$2" <<'PY'
import json, sys
t0, t1 = float(sys.argv[2]), float(sys.argv[3])
repaints, damaged, inside = 0, 0, False
for line in open(sys.argv[1], errors="replace"):
    line = line.strip()
    if not line.startswith("{"):
        continue
    try:
        e = json.loads(line)
    except ValueError:
        continue
    if "T" not in e:
        continue
    t = e["T"][0] + e["T"][1] * 1e-9
    if e["N"] == "core_repaint_begin":
        inside = t0 <= t < t1
        repaints += inside
    elif e["N"] == "core_flush_damage" and inside:
        damaged += 1
        inside = False  # one a repaint
print(repaints, damaged)
PY
}
monotonic() { "$PYTHON" -S -c 'import time; print(f"{time.monotonic():.6f}")'; }

# hold KEY SECONDS: a key held long enough for frames to see it.
hold() { xdotool keydown "$1" sleep "${2:-0.1}" keyup "$1"; }
click_at() { xdotool mousemove "$1" "$2" sleep 0.1 click 1; sleep 0.2; }
screenshot() { xwd -root -silent >"$1"; }
pixels() { python3 "$E2E_DIR/xwdpixels.py" "$@"; }
# The interpreter itself, found once (a wrapper in front of it costs its start-up at every call).
PYTHON=$(python3 -c 'import sys; print(sys.executable)')
probe() { "$PYTHON" -S "$E2E_DIR/probe.py" "$@"; }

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

# end_game [WHAT] [HOW]: the game ends within 10 s with status 0 and nothing on
# standard error; by a close request (SIGTERM, as the window's close button
# sends) unless HOW says how the test already ended it ("the exit row"). WHAT
# names the run in a failure.
# listens_for_close_requests [PID]: whether the game (GAME_PID by default) has taken SIGTERM as a
# close request yet; before its start has got that far, SIGTERM ends it as any program.
listens_for_close_requests() {
  local mask
  mask=$(sed -n 's/^SigCgt:[[:space:]]*//p' "/proc/${1:-$GAME_PID}/status" 2>/dev/null) || return 1
  [ -n "$mask" ] && (( (16#$mask >> 14) & 1 ))
}

end_game() {
  [ -n "${2:-}" ] || kill -TERM "$GAME_PID"
  wait_exit 10
  [ "$EXIT_STATUS" = 0 ] || fail "${1:+$1: }exit status $EXIT_STATUS after ${2:-a close request}"
  no_messages || fail "${1:+$1: }unexpected messages on standard error"
}

# --- the picture on the screen ------------------------------------------------
# The game draws a picture of PICTURE_W x PICTURE_H (640x480 or 800x600) and
# scales it to the screen with its aspect kept, centred. Tests that change the
# resolution say so with set_picture; points and boxes of the picture are then
# mapped to the screen.
PICTURE_W=640 PICTURE_H=480
set_picture() { PICTURE_W=$1 PICTURE_H=$2; }

# to_screen X Y [X Y...]: the screen point inside each picture pixel.
to_screen() {
  awk -v sw="$SCREEN_W" -v sh="$SCREEN_H" -v pw="$PICTURE_W" -v ph="$PICTURE_H" -v args="$*" 'BEGIN {
    s = sw / pw; if (sh / ph < s) s = sh / ph
    ox = int((sw - int(pw * s)) / 2); oy = int((sh - int(ph * s)) / 2)
    n = split(args, a, " ")
    for (i = 1; i < n; i += 2) printf "%s%d %d", (i > 1 ? " " : ""), int((a[i] + 0.5) * s) + ox, int((a[i + 1] + 0.5) * s) + oy
    print ""
  }'
}

# screen_box X0 Y0 X1 Y1: the screen box that the picture box covers (X1, Y1 excluded).
screen_box() {
  awk -v sw="$SCREEN_W" -v sh="$SCREEN_H" -v pw="$PICTURE_W" -v ph="$PICTURE_H" -v x0="$1" -v y0="$2" -v x1="$3" -v y1="$4" 'BEGIN {
    s = sw / pw; if (sh / ph < s) s = sh / ph
    ox = int((sw - int(pw * s)) / 2); oy = int((sh - int(ph * s)) / 2)
    up = 0.999999
    printf "%d %d %d %d\n", int(x0 * s) + ox, int(y0 * s) + oy, int(x1 * s + up) + ox, int(y1 * s + up) + oy
  }'
}

# click_picture X Y: a click on a point of the picture; point_picture only moves there.
click_picture() { click_at $(to_screen "$1" "$2"); }
point_picture() { xdotool mousemove $(to_screen "$1" "$2"); }

# --- files and sound ------------------------------------------------------------
# make_wallpaper FILE WIDTH HEIGHT [R G B]: a JPEG picture in one plain colour
# (black unless told). A small one leaves the match field's own colour around it.
make_wallpaper() {
  python3 -c 'import sys; w, h, r, g, b = map(int, sys.argv[1:])
sys.stdout.buffer.write(b"P6 %d %d 255\n" % (w, h) + bytes([r, g, b]) * (w * h))' \
    "$2" "$3" "${4:-0}" "${5:-0}" "${6:-0}" | cjpeg -quality 95 >"$1"
}

# ini_value FILE KEY: the value text of KEY in FILE (empty when missing).
ini_value() { tr -d '\r' <"$1" | sed -n "s/^$2=//p" | sed -n 1p; }

# mix_size FILE: bytes of the sound mix written so far; mix_peaks FILE OFFSET:
# the peak of the left and of the right channel after OFFSET.
mix_size() { stat -c %s "$1"; }
mix_peaks() { probe peaks "$1" "$2"; }

# --- waiting --------------------------------------------------------------------
# wait_until SECONDS COMMAND...: runs COMMAND every 0.1 s until it succeeds;
# fails (returns 1) when SECONDS pass first.
wait_until() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.1
  done
}

# until_shown SECONDS FILE CHECK [ARGS...]: screenshots into FILE until CHECK FILE ARGS passes
# (its tries are quiet, and may call fail), SECONDS at most; then CHECK once more on the last
# one, so that a screen that never came fails as CHECK says (or "CHECK: not within SECONDS s").
until_shown() {
  local seconds=$1 file=$2 deadline
  shift 2
  deadline=$((SECONDS + seconds))
  while :; do
    screenshot "$file"
    ("$1" "$file" "${@:2}") >/dev/null 2>&1 && return 0
    [ "$SECONDS" -lt "$deadline" ] || break
    sleep 0.1
  done
  "$1" "$file" "${@:2}" || fail "$1: not within $seconds s"
}

# line_written FILE: FILE holds a whole first line, its newline written (a program's line may
# be seen half written).
line_written() { [ -s "$1" ] && [ "$(wc -l <"$1")" -ge 1 ]; }

# --- the match ------------------------------------------------------------------
# With a small plain wallpaper the match field is the plain colour 0x00C8, and
# the paddles, the ball and the scores stand out from it.
#
# ball_at FILE: "X Y" of the ball's top-left corner when the whole ball (29x29)
# lies in the field between the paddles' columns and below the scores; "none"
# otherwise. The coordinates are the screen's (a 1:1 picture).
ball_at() {
  local box
  box=$(probe find "$1" 34 45 $((SCREEN_W - 34)) "$SCREEN_H")
  set -- $box
  if [ "$1" != none ] && [ $(($3 - $1)) = 29 ] && [ $(($4 - $2)) = 29 ]; then echo "$1 $2"; else echo none; fi
}

# paddle_rows FILE X0 X1: "TOP BOTTOM" (bottom excluded) of what stands out from
# the field in the columns X0 to X1 - 1: a paddle's own columns, clear of the
# scores, the ball and the wallpaper.
paddle_rows() {
  local box
  box=$(probe find "$1" "$2" 0 "$3" "$SCREEN_H")
  set -- $box
  if [ "$1" = none ]; then echo none; else echo "$2 $4"; fi
}

# no_messages: the program wrote nothing to standard error, leaving aside SDL's
# own notice that the disk audio driver is in use.
no_messages() {
  ! grep -q -v -e '^CRITICAL: You are using the SDL disk i/o audio driver!$' \
    -e '^CRITICAL:  Writing to file \[.*\]\.$' "$WORK/stderr"
}

# ball_flight TRIES: two screenshots with the whole ball in the field, taken
# until it moved between them; sets ax ay (first) and bx by (second). False
# when TRIES attempts saw no flying ball.
ball_flight() {
  local i
  for i in $(seq "$1"); do
    screenshot "$WORK/a.xwd"
    read -r ax ay <<<"$(ball_at "$WORK/a.xwd")"
    [ "$ax" != none ] || continue
    sleep 0.05
    screenshot "$WORK/b.xwd"
    read -r bx by <<<"$(ball_at "$WORK/b.xwd")"
    [ "$bx" != none ] && [ "$bx" != "$ax" ] && return 0
  done
  return 1
}

# --- other programs on the screen -----------------------------------------------
# start_window_manager: openbox on the X server, once it has taken the screen.
start_window_manager() {
  openbox --sm-disable >"$WORK/openbox.log" 2>&1 &
  track_pid $!
  wait_until 10 eval '[[ $(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null) == *"window id"* ]]' ||
    fail "openbox did not take the screen"
}

# start_other_program: another program's window to take the focus
# (OTHER_WINDOW), beyond the screen's edge: it can have the focus there, no
# window manager places it, and the screenshots keep the game's own pixel
# format (a window of another visual on the screen makes xwd convert them).
start_other_program() {
  rm -f "$WORK/other"
  "$PYTHON" -S "$E2E_DIR/cover.py" 3000 3000 100 50 0 >"$WORK/other" &
  track_pid $!
  OTHER_WINDOW=""
  wait_until 10 eval 'read -r OTHER_WINDOW 2>/dev/null <"$WORK/other"; [ -n "$OTHER_WINDOW" ]' ||
    fail "the other program's window did not appear"
}

# gl_drawing: the running game draws through OpenGL on the processor: llvmpipe's threads,
# which come with a context. (SDL's Wayland driver loads EGL, and so the driver, for every
# window, whether anything draws through it or not.)
gl_drawing() { grep -q -E '^(llvmpipe|softpipe)' /proc/"$GAME_PID"/task/*/comm 2>/dev/null; }

# gl_loaded: the running game has an OpenGL driver loaded.
gl_loaded() { grep -q -E 'libGLX|libGL\.so|swrast|LLVM' "/proc/$GAME_PID/maps"; }

# cover X Y W H PIXEL STEPS DX DY: another program's window passing over the screen.
cover() { "$PYTHON" -S "$E2E_DIR/cover.py" "$@"; }

# picture_at_rest: two looks at the screen, 0.2 s apart, see the same pixels.
picture_at_rest() {
  screenshot "$WORK/rest1.xwd"
  sleep 0.2
  screenshot "$WORK/rest2.xwd"
  [ "$(probe diff "$WORK/rest1.xwd" "$WORK/rest2.xwd")" = 0 ]
}

# match_shown FILE: the screen shows a match: its scores, in white, at the top of the picture
# (the menus have no white there).
match_shown() {
  local white=0xFFFF
  [ "$SCREEN_DEPTH" = 24 ] && white=0xFFFEFF
  [ "$(probe count "$1" "$white" $(screen_box 0 0 "$PICTURE_W" 45))" -gt 20 ]
}

# match_at_rest: a match on the screen, its picture at rest (a two-player match before its
# serve); the last look in $WORK/rest2.xwd.
match_at_rest() { picture_at_rest && match_shown "$WORK/rest2.xwd"; }

# end_round: the game, the other programs and the X server of one round
# ended, so that a test can start the next round on a new screen.
end_round() {
  local pid
  [ -n "$GAME_PID" ] && kill -9 "$GAME_PID" 2>/dev/null || true
  GAME_PID=""
  for pid in "${OTHER_PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
  OTHER_PIDS=()
  while ((${#X_SERVER_PIDS[@]})); do stop_xvfb "${X_SERVER_PIDS[-1]}"; done
  XVFB_PID=""
}

# --- a screen that changes its size ---------------------------------------------
# start_resizable_screen W H: an X server whose screen can take another size
# (resize_screen) while the game runs: Xephyr, nested in an Xvfb of the largest
# size it then offers (1920x1200), 24 bits. DISPLAY is the nested server's.
start_resizable_screen() {
  local host
  start_xvfb 1920 1200 24
  host=$DISPLAY
  DISPLAY=$host start_x_server Xephyr -screen "${1}x${2}x24" -resizeable -noreset -nolisten tcp
  SCREEN_W=$1 SCREEN_H=$2 SCREEN_DEPTH=24
}

# resize_screen W H: the screen takes another of the sizes it lists (xrandr).
resize_screen() {
  xrandr -s "${1}x$2" 2>&1 | grep -v 'Failed to get size of gamma' >&2 || true
  [ "$(xdpyinfo | sed -n 's/^ *dimensions: *\([0-9]*x[0-9]*\) pixels.*/\1/p')" = "${1}x$2" ] ||
    fail "the screen did not take the size ${1}x$2"
  SCREEN_W=$1 SCREEN_H=$2
}

# --- two sides of a network match --------------------------------------------------
# free_udp_port: a UDP port on loopback that nothing holds at this moment.
free_udp_port() {
  python3 -c 'import socket; s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}
# two_sides: a folder for each side of a network match, with a small plain wallpaper (HOST_DIR,
# GUEST_DIR).
two_sides() {
  prepare_folder
  make_wallpaper "$GAME_DIR/wallpaper.jpg" 8 8
  HOST_DIR=$GAME_DIR GUEST_DIR="$WORK/guest"
  cp -r "$GAME_DIR" "$GUEST_DIR"
}
# start_side DIR OUT ARGS...: a game from DIR in the X server of $DISPLAY, its output in
# $WORK/OUT.stdout and .stderr (GAME_PID).
start_side() {
  local dir=$1 out=$2
  shift 2
  rm -f "$WORK/$out.stdout" "$WORK/$out.stderr"
  env SDL_AUDIODRIVER=dummy "$dir/brastelon" "$@" >"$WORK/$out.stdout" 2>"$WORK/$out.stderr" &
  GAME_PID=$!
  track_pid "$GAME_PID"
}
on_host() { DISPLAY=$HOST_DISPLAY "$@"; }
on_guest() { DISPLAY=$GUEST_DISPLAY "$@"; }
