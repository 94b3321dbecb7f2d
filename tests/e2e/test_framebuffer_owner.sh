#!/usr/bin/env bash
# Whatever the environment asks of SDL's framebuffer (SDL_FRAMEBUFFER_ACCELERATION
# set to 1, true or opengl), one path owns the window's pixels: small changes
# sent to the X server in the requests stay on the screen when a large change
# goes SDL's way next. On a scaled screen a two-player match sends the ball's
# flight and the new score in the requests and a paddle's move through SDL.
# Once all is at rest, the screen is what the whole picture shows when it goes
# up again (another window passing over the game asks for that), and no
# OpenGL driver was loaded for a texture of SDL's behind the framebuffer.
source "$(dirname "$0")/lib.sh"

for asked in 1 true opengl; do
  start_xvfb 1920 1080 24
  prepare_folder
  make_wallpaper "$GAME_DIR/wallpaper.jpg" 8 8
  start_game SDL_FRAMEBUFFER_ACCELERATION="$asked"
  wait_for_window
  gl_loaded && fail "SDL_FRAMEBUFFER_ACCELERATION=$asked drew the framebuffer through OpenGL"
  click_picture 5 210  # two players
  hold Up 1            # the right paddle up with the ball resting on it
  hold Return 0.1      # the right player's serve: a point for one of them, then the ball rests on a paddle
  sleep 1
  wait_until 20 picture_at_rest || fail "the match did not come to rest (SDL_FRAMEBUFFER_ACCELERATION=$asked)"
  hold s 0.3           # the left paddle down, large on this screen
  hold Down 0.3
  wait_until 10 picture_at_rest || fail "the paddles did not come to rest (SDL_FRAMEBUFFER_ACCELERATION=$asked)"
  screenshot "$WORK/moved.xwd"
  cover 0 0 400 300 0xFF00FF 4 400 200
  sleep 0.3
  screenshot "$WORK/whole.xwd"
  left=$(probe diff "$WORK/moved.xwd" "$WORK/whole.xwd")
  [ "$left" = 0 ] || fail "the screen was not the picture ($left) with SDL_FRAMEBUFFER_ACCELERATION=$asked"
  kill -TERM "$GAME_PID"
  wait_exit 10
  [ "$EXIT_STATUS" = 0 ] || fail "exit status $EXIT_STATUS (SDL_FRAMEBUFFER_ACCELERATION=$asked)"
  no_messages || fail "unexpected messages on standard error (SDL_FRAMEBUFFER_ACCELERATION=$asked)"
  end_round
done
echo PASS
