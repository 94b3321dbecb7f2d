#!/usr/bin/env bash
# A network match between two real games, each in its own X server, over loopback: the host
# prints the command that joins it, the guest joins with it, and both screens show the same
# paddles and score while each player's keys move that player's own paddle (the host's the left
# one, the guest's the right one, with either set of keys). Escape on the guest ends the match on
# both sides: the host says "The other player left the match." and both are on the main menu.
source "$(dirname "$0")/lib.sh"

port=$(python3 -c 'import socket; s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
[ "$port" != 48150 ] || fail "the free port drawn is the game's own"
prepare_folder
make_wallpaper "$GAME_DIR/wallpaper.jpg" 8 8
cp -r "$GAME_DIR" "$WORK/guest"

# The host, in its own X server.
start_xvfb 640 480
HOST_DISPLAY=$DISPLAY
track_pid "$XVFB_PID"
start_game
HOST_PID=$GAME_PID
track_pid "$HOST_PID"
for _ in $(seq 50); do grep -q -- '--join' "$WORK/stdout" && break; sleep 0.1; done
read -r program option where code <"$WORK/stdout" || fail "the host printed no join command"
[ "$program $option" = "brastelon --join" ] && [ "${where##*:}" = "$port" ] && [[ "$code" =~ ^[0-9]{6}$ ]] ||
  fail "the host printed: $(cat "$WORK/stdout")"
sleep 1
screenshot "$WORK/waiting.xwd"
