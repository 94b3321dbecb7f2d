#!/usr/bin/env bash
# Another program's window passing over the game leaves no trail: afterwards
# the screen shows, pixel for pixel, what it showed before. While the game is
# in front its next frames put the picture back; while another window has the
# focus the game draws no frame, and shows its last picture again wherever the
# window system asks. At 1:1 and scaled, with and without a window manager,
# and through SDL's renderer (its OpenGL one asked for by name) as well.
# The picture is a two-player match before its serve: it stays the same frame
# after frame, so the screen before the other window came is the picture.
source "$(dirname "$0")/lib.sh"

# The other window's pixel value at each depth: a magenta the game never shows.
declare -A COVER=([16]=0xF81F [24]=0xFF00FF)

round() {  # W H DEPTH WINDOW_MANAGER [ENV=VALUE...]
  local w=$1 h=$2 depth=$3 wm=$4 what
  shift 4
  start_xvfb "$w" "$h" "$depth"
  [ "$wm" = openbox ] && start_window_manager
  prepare_folder
  make_wallpaper "$GAME_DIR/wallpaper.jpg" 8 8
  start_game "$@"
  wait_for_window
  click_picture 5 210  # two players: the ball waits for its serve
  wait_until 10 match_at_rest || fail "no match's picture at rest (${w}x$h, $wm)"
  for what in front away; do
    if [ "$what" = away ]; then
      start_other_program
      xdotool windowfocus "$OTHER_WINDOW"
      wait_until 10 picture_at_rest || fail "the picture did not rest once the game was away (${w}x$h, $wm)"
    fi
    screenshot "$WORK/before.xwd"
    # Across the picture's middle and the bars beside it, then down over the scores.
    cover 40 100 300 200 "${COVER[$depth]}" 12 $((w / 16)) 4
    cover $((w / 3)) 0 200 150 "${COVER[$depth]}" 8 4 $((h / 12))
    local left
    # The picture put back: in the game's next frames, or as soon as the window system asks.
    wait_until 5 eval 'screenshot "$WORK/after.xwd"; left=$(probe diff "$WORK/before.xwd" "$WORK/after.xwd"); [ "$left" = 0 ]' ||
      fail "the other window left pixels behind ($left, 5 s after it went) with the game $what (${w}x$h, $wm)"
  done
  end_game "${w}x$h, $wm"
  end_round
}

for wm in none openbox; do
  round 640 480 16 "$wm"    # the picture 1:1
  round 1920 1080 24 "$wm"  # scaled 2.25 times
done
# (Under the sanitizers no leak check: Mesa unloads its driver before the check, leaks and all.)
round 1920 1080 24 none SDL_RENDER_DRIVER=opengl ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
echo PASS
