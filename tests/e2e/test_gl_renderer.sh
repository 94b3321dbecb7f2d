#!/usr/bin/env bash
# The way a graphics card draws the picture, checked without one: SDL's OpenGL
# renderer, asked for by name (SDL_RENDER_DRIVER=opengl, which the game keeps
# even where OpenGL runs on the processor, as under Xvfb), uploads only the
# parts of the picture that changed into its texture and scales the texture to
# the screen. Its screen must be pixel for pixel the framebuffer path's, frame
# after frame: a still match the same, a flying ball leaving no trail. Without
# a renderer asked for, no OpenGL driver is loaded at all on this X server.
source "$(dirname "$0")/lib.sh"

start_xvfb 800 600 16
prepare_folder
make_wallpaper "$GAME_DIR/wallpaper.jpg" 8 8
printf '[options]\r\nresolution=1\r\n' >"$GAME_DIR/Config.ini"
set_picture 800 600

# A still two-player match (the ball rests on the right paddle until Enter),
# through the framebuffer first.
start_game
wait_for_window
gl_loaded && fail "an OpenGL driver was loaded on an X server without DRI"
click_picture 5 210
wait_until 10 match_at_rest || fail "no still match through the framebuffer"
cp "$WORK/rest2.xwd" "$WORK/framebuffer.xwd"
end_game "through the framebuffer"

# (Under the sanitizers no leak check: Mesa unloads its driver before the check, leaks and all.)
start_game SDL_RENDER_DRIVER=opengl ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
wait_for_window
gl_loaded || fail "SDL_RENDER_DRIVER=opengl did not give the OpenGL renderer"
click_picture 5 210
wait_until 10 match_at_rest || fail "no still match through the OpenGL renderer"
cp "$WORK/rest2.xwd" "$WORK/gl.xwd"
[ "$(probe diff "$WORK/framebuffer.xwd" "$WORK/gl.xwd")" = 0 ] ||
  fail "the OpenGL renderer's still match differs: $(probe diff "$WORK/framebuffer.xwd" "$WORK/gl.xwd")"

# The right player serves: the ball flies left; every look shows the whole
# ball alone in the field, no trail of earlier frames beside it.
hold Return 0.1
seen=0
for i in $(seq 20); do
  screenshot "$WORK/fly.xwd"
  read -r x0 y0 x1 y1 _ <<<"$(probe find "$WORK/fly.xwd" 34 45 766 600)"
  if [ "$x0" != none ]; then
    [ $((x1 - x0)) -le 29 ] && [ $((y1 - y0)) -le 29 ] ||
      fail "more than the ball in the field at look $i: $x0,$y0-$x1,$y1"
    [ $((x1 - x0)) = 29 ] && [ $((y1 - y0)) = 29 ] && seen=$((seen + 1))
  fi
  sleep 0.05
done
[ "$seen" -ge 3 ] || fail "the ball was seen flying in only $seen looks"

end_game
echo PASS
