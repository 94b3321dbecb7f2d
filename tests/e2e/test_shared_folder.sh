#!/usr/bin/env bash
# Two players share the game's folder, Ann and Bob of one group: once in a folder of their group,
# once in a sticky folder open to everyone. Taking turns, each one's game starts, converts the
# wallpaper and saves the settings at its close. The settings stay Ann's, who made them first,
# with their group and mode. The wallpaper.bmp is made again by each, never written over: in the
# group's folder it is the last player's, with its group and mode; a sticky folder keeps it Ann's,
# and Bob's start says whose it is.
source "$(dirname "$0")/lib.sh"

[ "$(id -u)" = 0 ] || skip "needs root to be two players"
chmod 755 "$WORK"
PLAYERS=50000 ANN=50001 BOB=50002

start_xvfb 640 480
for kind in "group 2775" "sticky 1777"; do
  read -r name mode <<<"$kind"
  GAME_DIR="$WORK/$name"
  mkdir -p "$GAME_DIR"
  cp "$GAME_BINARY" "$GAME_DIR/brastelon"
  make_wallpaper "$GAME_DIR/wallpaper.jpg" 8 8
  chmod 644 "$GAME_DIR/wallpaper.jpg"
  chown "root:$PLAYERS" "$GAME_DIR"
  chmod "$mode" "$GAME_DIR"
  turn=0
  for player in $ANN $BOB $ANN $BOB; do
    turn=$((turn + 1))
    if [ "$name" = sticky ] && [ "$player" = $BOB ]; then
      before=$(ls -ln "$GAME_DIR"; md5sum "$GAME_DIR/wallpaper.bmp")
      # (Without a display: the message goes to standard error alone, and the start ends.)
      start_game SDL_VIDEODRIVER=dummy setpriv --reuid="$player" --regid="$PLAYERS" --groups="$PLAYERS" sh -c 'umask 002; exec "$0"'
      wait_exit 20
      [ "$EXIT_STATUS" = 1 ] || fail "sticky folder, turn $turn (Bob): exit status $EXIT_STATUS"
      [ "$(cat "$WORK/stderr")" = "brastelon: Cannot create file $GAME_DIR/wallpaper.bmp. (the file belongs to user $ANN, and the folder keeps each user's files their own)" ] ||
        fail "sticky folder, turn $turn (Bob): not the message that says whose the file is"
      [ "$(ls -ln "$GAME_DIR"; md5sum "$GAME_DIR/wallpaper.bmp")" = "$before" ] || fail "sticky folder, turn $turn: the folder changed"
      continue
    fi
    # What the last close saved is spoiled, so that this close must save again.
    [ -f "$GAME_DIR/Config.ini" ] && printf '[options]\r\nv_right=900\r\n' >"$GAME_DIR/Config.ini"
    start_game setpriv --reuid="$player" --regid="$PLAYERS" --groups="$PLAYERS" sh -c 'umask 002; exec "$0"'
    wait_for_window
    end_game "$name folder, turn $turn (user $player)"
    [ "$(ini_value "$GAME_DIR/Config.ini" v_right)" = 450 ] || fail "$name folder, turn $turn: the settings were not saved"
    owner=$(stat -c '%u:%g %a' "$GAME_DIR/Config.ini")
    [ "$owner" = "$ANN:$PLAYERS 664" ] || fail "$name folder, turn $turn: Config.ini is $owner"
    owner=$(stat -c '%u:%g %a' "$GAME_DIR/wallpaper.bmp")
    [ "$owner" = "$player:$PLAYERS 664" ] || fail "$name folder, turn $turn: wallpaper.bmp is $owner"
    leftovers=$(find "$GAME_DIR" -name '.*.tmp')
    [ -z "$leftovers" ] || fail "$name folder, turn $turn: left behind $leftovers"
  done
  echo "ok: four turns in the $name folder"
done
echo PASS
