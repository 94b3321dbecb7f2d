#!/usr/bin/env bash
# Without a sound card the game says so in its own line, and standard error holds nothing else:
# none of the sound library's own lines (ALSA wrote eight before the game's). The game runs
# without a display (SDL_VIDEODRIVER=dummy) and is closed by SIGTERM.
source "$(dirname "$0")/lib.sh"

prepare_folder
make_wallpaper "$GAME_DIR/wallpaper.jpg" 8 8
# ALSA, asked for a card that no machine has.
env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=alsa ALSA_CARD=brastelon_no_such_card "$GAME_DIR/brastelon" \
  >"$WORK/stdout" 2>"$WORK/stderr" &
GAME_PID=$!
wait_until 20 grep -q 'DirectSound' "$WORK/stderr" || fail "no line of the game's about the sound in 20 s"
sleep 0.5  # the game runs on without sound (and says nothing more)
kill -TERM "$GAME_PID"
wait_exit 10
[ "$EXIT_STATUS" = 0 ] || fail "exit status $EXIT_STATUS"
grep -q '^Brastelon: DirectSound cannot be initialized: .*; the game runs without sound$' "$WORK/stderr" ||
  fail "no line of the game's about the sound"
! grep -q -v '^Brastelon: ' "$WORK/stderr" || fail "lines on standard error that are not the game's"
echo PASS
