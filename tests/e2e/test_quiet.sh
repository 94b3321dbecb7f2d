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
wait_until 20 grep -qs 'DirectSound' "$WORK/stderr" || fail "no line of the game's about the sound in 20 s"
sleep 0.5  # the game runs on without sound (and says nothing more)
kill -TERM "$GAME_PID"
wait_exit 10
[ "$EXIT_STATUS" = 0 ] || fail "exit status $EXIT_STATUS"
grep -q '^Brastelon: DirectSound cannot be initialized: .*; the game runs without sound$' "$WORK/stderr" ||
  fail "no line of the game's about the sound"
! grep -q -v '^Brastelon: ' "$WORK/stderr" || fail "lines on standard error that are not the game's"
echo "ok: ALSA without a card: the game's line alone"

# A home that cannot be written (as the unprivileged user where the test runs as root), with SDL's
# own choice of sound driver: PulseAudio first, whose library could not make its folder there
# ("Failed to create secure directory (.../.config/pulse)"), then ALSA, without a card; and
# PipeWire asked for, whose library says it has no configuration.
NOBODY=65534
as_nobody=()
if [ "$(id -u)" = 0 ]; then
  chmod 755 "$WORK"
  chown -R "$NOBODY:$NOBODY" "$GAME_DIR"
  as_nobody=(setpriv --reuid=$NOBODY --regid=$NOBODY --clear-groups)
fi
mkdir -p "$WORK/home"
chmod 555 "$WORK/home"
for driver in "" pipewire; do
  what="SDL's own choice of driver"
  [ -z "$driver" ] || what="$driver asked for"
  rm -f "$WORK/stdout" "$WORK/stderr"  # the last game's line is no sign of this one's
  "${as_nobody[@]}" env -u XDG_CONFIG_HOME -u XDG_RUNTIME_DIR -u PULSE_SERVER -u SDL_AUDIODRIVER HOME="$WORK/home" \
    ${driver:+SDL_AUDIODRIVER=$driver} SDL_VIDEODRIVER=dummy ALSA_CARD=brastelon_no_such_card "$GAME_DIR/brastelon" \
    >"$WORK/stdout" 2>"$WORK/stderr" &
  GAME_PID=$!
  wait_until 10 grep -qs '^Brastelon: DirectSound cannot be initialized: ' "$WORK/stderr" ||
    fail "no line of the game's about the sound in a read-only home ($what)"
  kill -TERM "$GAME_PID"
  wait_exit 10
  [ "$EXIT_STATUS" = 0 ] || fail "exit status $EXIT_STATUS in a read-only home ($what)"
  ! grep -q -v '^Brastelon: ' "$WORK/stderr" ||
    fail "lines on standard error that are not the game's, in a read-only home ($what)"
  echo "ok: a read-only home, $what: the game's line alone"
done
echo PASS
