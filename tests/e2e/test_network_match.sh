#!/usr/bin/env bash
# A network match between two real games, each in its own X server, over loopback: the host
# prints the command that joins it and waits; the guest joins with it; each player's keys move
# that player's own paddle (the host's the left one with S, the guest's the right one with W: either
# set of keys steers a player's own paddle), and both screens show the same paddles and score.
# Escape on the guest ends the match on both sides: the host says "The other player left the
# match." on its screen and on standard error, and both come to the main menu.
source "$(dirname "$0")/lib.sh"

port=$(free_udp_port)
[ "$port" != 48150 ] || fail "the free port drawn is the game's own"
two_sides


# The host.
start_xvfb 640 480
HOST_DISPLAY=$DISPLAY HOST_XVFB=$XVFB_PID
track_pid "$HOST_XVFB"
start_side "$HOST_DIR" host --host "$port"
HOST_PID=$GAME_PID
wait_for_window
wait_until 10 line_written "$WORK/host.stdout" || fail "the host printed no join command in 10 s: '$(cat "$WORK/host.stdout")'"
line=$(sed -n 1p "$WORK/host.stdout")
read -r program option where code <<<"$line"
[ "$program $option" = "$HOST_DIR/brastelon --join" ] && [ "${where##*:}" = "$port" ] && [[ "$code" =~ ^[2-9A-HJ-NP-Z]{3}-[2-9A-HJ-NP-Z]{3}-[2-9A-HJ-NP-Z]{3}$ ]] ||
  fail "the host printed '$line', not the command that joins it"

# The guest, in an X server of its own (its screen in a file of its own too).
HOST_FB=$FB_DIR
FB_DIR=$(mktemp -d "$WORK/fb-guest-XXXXXX")
start_xvfb 640 480
GUEST_DISPLAY=$DISPLAY FB_DIR=$HOST_FB
start_side "$GUEST_DIR" guest --join "127.0.0.1:$port" "$code"
GUEST_PID=$GAME_PID
wait_for_window

left_cols=(28 33) right_cols=(620 640)
rows() { paddle_rows "$1" "${left_cols[@]}"; paddle_rows "$1" "${right_cols[@]}"; }
host_match() {
  on_host screenshot "$WORK/start.xwd"
  { read -r l0 _; read -r r0 _; } < <(rows "$WORK/start.xwd")
  [ "$l0" != none ] && [ "$r0" != none ]
}
wait_until 10 host_match || fail "the host shows no match 10 s after the guest joined"

on_host hold s 0.4
on_guest hold w 0.4
# Both keys seen on both screens: the same paddles there, each moved.
both_moved() {
  on_host screenshot "$WORK/host.xwd"
  on_guest screenshot "$WORK/guest.xwd"
  host_rows=$(rows "$WORK/host.xwd") guest_rows=$(rows "$WORK/guest.xwd")
  { read -r l1 _; read -r r1 _; } <<<"$host_rows"
  [ "$host_rows" = "$guest_rows" ] && [ "$l1" != none ] && [ "$r1" != none ] && [ "$l1" != "$l0" ] && [ "$r1" != "$r0" ]
}
wait_until 10 both_moved || fail "10 s after the keys: host $host_rows, guest $guest_rows (at the start $l0 and $r0)"
[ $((l1 - l0)) -ge 10 ] || fail "the host's S moved the left paddle by $((l1 - l0)) rows, not down"
[ $((r1 - r0)) -le -10 ] || fail "the guest's W moved the right paddle by $((r1 - r0)) rows, not up"

# The guest serves; the paddles stand still, so the ball gets past one of them before long: a
# point, shown alike on both screens.
left_score=(10 10 40 40) right_score=(580 10 640 40)
scores() { echo "$(probe digest "$1" "${left_score[@]}") $(probe digest "$1" "${right_score[@]}")"; }
on_guest screenshot "$WORK/before.xwd"
before=$(scores "$WORK/before.xwd")
on_guest hold Return 0.2
same=""
for _ in $(seq 120); do
  sleep 0.25
  on_host screenshot "$WORK/host.xwd"
  on_guest screenshot "$WORK/guest.xwd"
  h=$(scores "$WORK/host.xwd") g=$(scores "$WORK/guest.xwd")
  if [ "$h" = "$g" ] && [ "$h" != "$before" ]; then same=1; break; fi
done
[ -n "$same" ] || fail "no point shown alike on both screens (host '$h', guest '$g')"
[ "$(rows "$WORK/host.xwd")" = "$(rows "$WORK/guest.xwd")" ] || fail "the paddles differ after the point"

# Escape on the guest: the host is told, on its screen for a few seconds, then both are on the menu.
on_guest hold Escape 0.2
wait_until 30 grep -q '^Brastelon: The other player left the match\.$' "$WORK/host.stderr" ||
  fail "the host did not say that the other player left"
GAME_PID=$HOST_PID
# on_menu DISPLAY: that screen shows the main menu (its plain colour, no scores).
on_menu() { DISPLAY=$1 first_frame_shown && ! match_shown "$WORK/first.xwd"; }
wait_until 20 on_menu "$HOST_DISPLAY" || fail "the host is not back on the main menu 20 s after it was told"
wait_until 20 on_menu "$GUEST_DISPLAY" || fail "the guest is not back on the main menu"

for pid in "$HOST_PID" "$GUEST_PID"; do
  GAME_PID=$pid
  kill -TERM "$pid"
  wait_exit 10
  [ "$EXIT_STATUS" = 0 ] || fail "a game ended with status $EXIT_STATUS"
done
echo PASS
