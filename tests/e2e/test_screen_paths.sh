#!/usr/bin/env bash
# Each way the picture reaches the screen shows what the others show.
# - Small changes go to the X server in the requests (XPutImage), large ones and
#   the whole picture SDL's way: once the play has come to rest, the screen is
#   what the whole picture shows when it goes up again (another window passing
#   over the game asks for that). At 1:1 and scaled; in a two-player match the
#   ball's flight, the score and, at 1:1, the paddles' moves go in the requests.
# - Whatever the environment asks of SDL's framebuffer (SDL_FRAMEBUFFER_ACCELERATION
#   set to 1, true or opengl), the framebuffer stays the window's own: no OpenGL
#   driver is loaded for a texture of SDL's behind it, and the same holds.
# - A graphics card whose OpenGL turns out to run on the processor (a card
#   assumed there for the test: these machines have none) gives the framebuffer
#   path: pixel for pixel its screen, where SDL's OpenGL renderer scales
#   differently.
source "$(dirname "$0")/lib.sh"

# round NAME W H DEPTH [ENV=VALUE...]: a two-player match from its start
# (start-NAME.xwd) through a point and the paddles' moves to rest, then the
# whole picture again.
round() {
  local name=$1 w=$2 h=$3 depth=$4
  shift 4
  start_xvfb "$w" "$h" "$depth"
  prepare_folder
  make_wallpaper "$GAME_DIR/wallpaper.jpg" 8 8
  start_game "$@"
  wait_for_window
  if [ "$name" = card ]; then
    gl_loaded || fail "the card's renderer was not tried ($name)"
  else
    gl_loaded && fail "the framebuffer was drawn through OpenGL ($name)"
  fi
  click_picture 5 210  # two players
  wait_until 10 match_at_rest || fail "no match's picture at rest ($name)"
  screenshot "$SHOTS/start-$name.xwd"
  hold Up 1            # the right paddle up with the ball resting on it
  wait_until 10 picture_at_rest || fail "the paddle did not come to rest ($name)"
  cp "$WORK/rest2.xwd" "$WORK/up.xwd"
  hold Return 0.1      # the right player's serve: a point for one of them, then the ball rests on a paddle
  # The serve seen (the picture no longer the one before it: a score at least changes), then the rest.
  wait_until 10 eval 'screenshot "$WORK/served.xwd"; [ "$(probe diff "$WORK/up.xwd" "$WORK/served.xwd")" != 0 ]' ||
    fail "the serve changed nothing on the screen ($name)"
  wait_until 20 picture_at_rest || fail "the match did not come to rest ($name)"
  hold s 0.3
  hold Down 0.3
  wait_until 10 picture_at_rest || fail "the paddles did not come to rest ($name)"
  screenshot "$WORK/moved.xwd"
  cover 0 0 $((w / 4)) $((h / 4)) 0 4 $((w / 5)) $((h / 5))
  local left
  wait_until 5 eval 'screenshot "$WORK/whole.xwd"; left=$(probe diff "$WORK/moved.xwd" "$WORK/whole.xwd"); [ "$left" = 0 ]' ||
    fail "the screen was not the whole picture 5 s after the other window went ($left; $name)"
  end_game "$name"
  end_round
}

SHOTS="$WORK/shots"
mkdir -p "$SHOTS"
round 1:1 640 480 16
round scaled 1920 1080 24
for asked in 1 true opengl; do
  round "accelerated-$asked" 1920 1080 24 SDL_FRAMEBUFFER_ACCELERATION="$asked"
done
# (Under the sanitizers no leak check: Mesa unloads its driver before the check, leaks and all.)
round card 1920 1080 24 BRASTELON_TEST_ASSUME_CARD=1 ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
differ=$(probe diff "$SHOTS/start-scaled.xwd" "$SHOTS/start-card.xwd")
[ "$differ" = 0 ] || fail "the card's dropped renderer left another screen than the framebuffer's ($differ)"
echo PASS
