#!/usr/bin/env bash
# Under weston a still screen commits nothing: a two-player match before its serve
# (nothing moves) has weston repaint its screen at most once a second, where every
# frame's commit had it repaint 50 times a second; the first change (a paddle moved)
# reaches weston's screen at once, and the frames go on at one step for each frame
# weston shows. Then the edges of the game's own buffers: where they cannot be made
# (BRASTELON_TEST_NO_SCREEN_MEMORY=1, as when memfd or mmap fail) SDL's renderer draws
# the menu instead, after one line saying why; and weston ending under the game ends
# it as a lost X display does: the display's message, the settings written, status 1.
# Skipped, with the reason, where weston is not installed.
source "$(dirname "$0")/lib.sh"

command -v weston >/dev/null || skip "weston is not installed (Debian package weston)"

start_xvfb 1024 768 24
start_weston 1024 768 --timeline
prepare_folder
make_wallpaper "$GAME_DIR/wallpaper.jpg" 8 8
printf '[options]\r\nresolution=1\r\n' >"$GAME_DIR/Config.ini"
set_picture 800 600
start_game_on_weston BRASTELON_CHECK_SHORTCUTS=0
wait_until 15 first_frame_shown || fail "no menu on weston's screen"
xdotool mousemove $(to_screen 300 190)
sleep 0.3
xdotool mousemove $(to_screen 5 210)
sleep 0.3
xdotool click 1  # two players: nobody serves
wait_until 20 picture_at_rest || fail "the match did not come to rest"

# Still: weston repaints at most once a second.
t0=$(monotonic)
sleep 4
t1=$(monotonic)
# The first change: the right paddle held up, its first frame on weston's screen.
xdotool keydown Up
t2=$(monotonic)
sleep 1.5
xdotool keyup Up
t3=$(monotonic)
end_game "the still match on weston"
kill "$WESTON_PID"
wait "$WESTON_PID" 2>/dev/null || true  # its timeline written out

read -r still _ <<<"$(weston_repaints "$t0" "$t1")"
per_second=$(awk -v n="$still" -v a="$t0" -v b="$t1" 'BEGIN { printf "%.2f", n / (b - a) }')
echo "still: weston repainted $still times in $(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.1f", b - a }') s ($per_second a second)"
awk -v r="$per_second" 'BEGIN { exit !(r <= 1) }' || fail "weston repainted $per_second times a second on a still screen"
# The first repaint with the game's damage after the key went down (the key passes the X
# server and weston first): within a few frames.
first=$("$PYTHON" -S - "$WESTON_TIMELINE" "$t2" <<'PY'
import json, sys
t2 = float(sys.argv[2])
for line in open(sys.argv[1], errors="replace"):
    line = line.strip()
    if not line.startswith("{"):
        continue
    try:
        e = json.loads(line)
    except ValueError:
        continue
    if e.get("N") == "core_flush_damage" and "T" in e:
        t = e["T"][0] + e["T"][1] * 1e-9
        if t >= t2:
            print(f"{(t - t2) * 1000:.0f}")
            break
else:
    print("none")
PY
)
echo "the first change reached weston's screen $first ms after the key went down"
[ "$first" != none ] && [ "$first" -le 200 ] || fail "the held key's first frame reached weston's screen after $first ms"
read -r moving damaged <<<"$(weston_repaints "$t2" "$t3")"
[ "$damaged" -ge 30 ] || fail "only $damaged of weston's repaints took the moving paddle ($moving repaints)"
echo "ok: a still screen commits nothing; the first change goes up at once"

# --- buffers that cannot be made ---------------------------------------------------
start_weston 1024 768
prepare_folder
make_wallpaper "$GAME_DIR/wallpaper.jpg" 8 8
printf '[options]\r\nresolution=1\r\n' >"$GAME_DIR/Config.ini"
start_game_on_weston BRASTELON_TEST_NO_SCREEN_MEMORY=1
wait_until 15 first_frame_shown || fail "no menu on weston's screen without the game's buffers"
sleep 1  # a retry each frame would write a line each frame
lines=$(grep -c . "$WORK/stderr" || true)
[ "$lines" = 1 ] && grep -q "no memory for the screen's buffers: Cannot allocate memory; SDL's renderer draws instead" \
  "$WORK/stderr" || fail "not one line saying why SDL's renderer draws ($lines lines)"
kill -TERM "$GAME_PID"
wait_exit 10
[ "$EXIT_STATUS" = 0 ] || fail "exit status $EXIT_STATUS after SDL's renderer drew"
kill "$WESTON_PID"
wait "$WESTON_PID" 2>/dev/null || true
echo "ok: without the game's buffers SDL's renderer draws, after one line"

# --- weston ends under the game ----------------------------------------------------
start_weston 1024 768
prepare_folder
make_wallpaper "$GAME_DIR/wallpaper.jpg" 8 8
start_game_on_weston
wait_until 15 first_frame_shown || fail "no menu on weston's screen"
kill "$WESTON_PID"
wait "$WESTON_PID" 2>/dev/null || true
wait_exit 10
[ "$EXIT_STATUS" = 1 ] || fail "exit status $EXIT_STATUS when weston ended"
[ "$(ini_value "$GAME_DIR/Config.ini" v_right)" = 450 ] || fail "the settings were not saved when weston ended"
[ "$(cat "$WORK/stderr")" = "Brastelon: The connection to the display was lost." ] ||
  fail "not the display's message: $(head -n 3 "$WORK/stderr")"
echo "ok: weston ending saves and ends with status 1"
echo PASS
