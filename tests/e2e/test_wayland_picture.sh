#!/usr/bin/env bash
# Under a Wayland compositor the game shows, pixel for pixel, the picture it shows on
# X11 at the same screen size: the 640x480 and the 800x600 picture scaled to a
# 1920x1080 screen (nearest pixel, aspect kept, black bars), also on an output of
# scale 2 (the surface's buffer scale), a two-player match at
# rest before its first serve (the match background, both paddles, the ball, the
# score), nothing of it drawn through OpenGL. Weston (X11 backend, its
# own software renderer) draws into the X server's window, so the X server's screen
# shows both. Skipped, with the reason, where weston is not installed.
source "$(dirname "$0")/lib.sh"

command -v weston >/dev/null || skip "weston is not installed (Debian package weston)"

W=1920 H=1080
start_xvfb $W $H 24
prepare_folder
make_wallpaper "$GAME_DIR/wallpaper.jpg" 8 8

# look NAME: a two-player match at rest, its right paddle moved to the top, nobody
# served yet (a serve's flight is not the same from run to run); the screen kept as
# NAME.xwd.
look() {
  wait_until 15 first_frame_shown || fail "$1: no menu on the screen"
  point_picture 300 190
  sleep 0.3
  click_picture 5 210  # two players
  # Up long enough for the paddle to reach the top at a compositor's slower pace too
  # (weston here shows 40 to 50 frames a second, fewer under the sanitizers).
  hold Up 3
  wait_until 20 match_at_rest || fail "$1: no match's picture at rest"
  cp "$WORK/rest2.xwd" "$WORK/$1.xwd"
}

picture() {  # RESOLUTION: the picture size of that setting, in the game's folder and the helpers
  [ "$1" = 0 ] && set_picture 640 480 || set_picture 800 600
  printf '[options]\r\nresolution=%s\r\n' "$1" >"$GAME_DIR/Config.ini"
}
for resolution in 0 1; do
  picture $resolution
  start_game
  look x11-$resolution
  kill -TERM "$GAME_PID"
  wait_exit 10
done

# Weston's screen at scale 2 (an output of twice the density): the game's buffers have
# the screen's pixels, the window half its size in the compositor's units; clicks and
# the pointer land on the same picture pixels.
for round in "0 1" "1 1" "1 2"; do
  read -r resolution scale <<<"$round"
  picture $resolution
  start_weston $((W / scale)) $((H / scale)) --scale=$scale
  start_game_on_weston
  look wayland-$resolution-$scale
  ! gl_drawing || fail "the game drew through OpenGL under weston"
  kill -TERM "$GAME_PID"
  wait_exit 10
  [ "$EXIT_STATUS" = 0 ] || fail "exit status $EXIT_STATUS under weston"
  kill "$WESTON_PID"
  wait "$WESTON_PID" 2>/dev/null || true

  what="${PICTURE_W}x$PICTURE_H on ${W}x$H at scale $scale"
  read -r differing box <<<"$(probe diff "$WORK/x11-$resolution.xwd" "$WORK/wayland-$resolution-$scale.xwd")"
  if [ "$differing" != 0 ]; then
    probe png "$WORK/wayland-$resolution-$scale.xwd" "/tmp/brastelon-wayland-$resolution-$scale.png" 2
    probe png "$WORK/x11-$resolution.xwd" "/tmp/brastelon-x11-$resolution.png" 2
    fail "$what: $differing pixels differ from X11's in $box (the screens: /tmp/brastelon-wayland-$resolution-$scale.png, /tmp/brastelon-x11-$resolution.png)"
  fi
  echo "$what: the same pixels on weston as on X11"
done
[ ! -s "$WORK/stderr" ] || fail "the game wrote on standard error: $(head -n 3 "$WORK/stderr")"
echo PASS
