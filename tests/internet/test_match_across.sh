#!/usr/bin/env bash
# Two homes, one match: the host behind its router (miniupnpd) hosts with --internet; the guest,
# behind a router of its own that only masquerades, runs the host's line from the internet as it
# is, and the two play: each player's keys move that player's paddle on both screens. When the
# guest leaves, the host's match ends and its router forwards the port no longer, while the host's
# game runs on. Skips without root.
source "$(dirname "$0")/../e2e/lib.sh"
source "$(dirname "$0")/internet_lib.sh"

make_internet
start_router yes yes
prepare_folder
make_wallpaper "$GAME_DIR/wallpaper.jpg" 8 8
GUEST_DIR=$WORK/guest
cp -r "$GAME_DIR" "$GUEST_DIR"
PORT=$((20000 + RANDOM % 20000))

start_xvfb 640 480
HOST_DISPLAY=$DISPLAY
track_pid "$XVFB_PID"
start_in "$NS_LAN" "$WORK/host.stdout" "$WORK/host.stderr" env SDL_AUDIODRIVER=dummy "$GAME_DIR/brastelon" --host "$PORT" --internet
HOST_PID=$STARTED_PID GAME_PID=$STARTED_PID
wait_for_window
wait_until 10 sh -c "[ \$(wc -l <'$WORK/host.stdout') -ge 2 ]" || fail "no line from the internet: $(cat "$WORK/host.stderr")"
line=$(sed -n 2p "$WORK/host.stdout")
[[ "$line" == "$GAME_DIR/brastelon --join $ROUTER_OUTSIDE:"* ]] || fail "the line from the internet is '$line'"

# The guest, in an X server of its own, runs the line as it is (the game found by its name).
HOST_FB=$FB_DIR
FB_DIR=$(mktemp -d "$WORK/fb-guest-XXXXXX")
start_xvfb 640 480
GUEST_DISPLAY=$DISPLAY FB_DIR=$HOST_FB
start_in "$NS_GUEST" "$WORK/guest.stdout" "$WORK/guest.stderr" env SDL_AUDIODRIVER=dummy PATH="$GUEST_DIR:$PATH" sh -c "exec $line"
GUEST_PID=$STARTED_PID GAME_PID=$STARTED_PID
wait_for_window

left_cols=(28 33) right_cols=(620 640)
rows() { paddle_rows "$1" "${left_cols[@]}"; paddle_rows "$1" "${right_cols[@]}"; }
shows_match() { on_host screenshot "$WORK/start.xwd" && [ "$(paddle_rows "$WORK/start.xwd" "${right_cols[@]}")" != none ]; }
wait_until 15 shows_match || fail "the host shows no match after the guest ran the line (guest: $(cat "$WORK/guest.stderr"))"
{ read -r l0 _; read -r r0 _; } < <(rows "$WORK/start.xwd")
on_host xdotool search --onlyvisible --name '^Brastelon$' windowfocus 2>/dev/null || true
on_host hold s 0.4
on_guest hold w 0.4
# Both screens alike, each paddle moved its player's way (looked at until they agree, within 5 s).
moved() {
  on_host screenshot "$WORK/host.xwd" && on_guest screenshot "$WORK/guest.xwd" || return 1
  host_rows=$(rows "$WORK/host.xwd") guest_rows=$(rows "$WORK/guest.xwd")
  [ "$host_rows" = "$guest_rows" ] || return 1
  { read -r l1 _; read -r r1 _; } <<<"$host_rows"
  [ $((l1 - l0)) -ge 10 ] && [ $((r1 - r0)) -le -10 ]
}
wait_until 5 moved || fail "across the internet the paddles are host '$host_rows', guest '$guest_rows' (from '$l0' and '$r0')"
echo "a match across the internet with '$line': the host's S and the guest's W moved their paddles on both screens"

# The guest leaves: the host's match is over, and the router forwards its port no longer.
on_guest hold Escape 0.2
wait_until 30 grep -q '^Brastelon: The other player left the match\.$' "$WORK/host.stderr" || fail "the host did not hear the guest leave"
wait_until 10 sh -c "! ip netns exec $NS_ROUTER $OWN_NS $NS_ROUTER nft list chain inet filter prerouting_miniupnpd | grep -q 'dport $PORT '" ||
  fail "the match is over and the router still forwards $PORT"
kill -0 "$HOST_PID" || fail "the host's game ended with the match"
for pid in "$HOST_PID" "$GUEST_PID"; do
  GAME_PID=$pid
  kill -TERM "$pid"
  wait_exit 10
  [ "$EXIT_STATUS" = 0 ] || fail "a game ended with status $EXIT_STATUS"
done
echo PASS
