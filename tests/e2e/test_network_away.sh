#!/usr/bin/env bash
# What each screen of a network match says while the other side is silent or away, seen on the
# screens themselves: a side that hears nothing (the other game stopped) shows "Waiting for the
# other player" within half a second; a side whose window loses the focus (an xmessage window
# given it by xdotool windowfocus), without and with a window manager, keeps answering, and the
# other screen shows within half a second that this player is away, for as long as it is (no
# time-out); with the focus back the match goes on.
source "$(dirname "$0")/lib.sh"

command -v xmessage >/dev/null || skip "xmessage is not installed"
port=$(free_udp_port)
two_sides


start_xvfb 640 480
HOST_DISPLAY=$DISPLAY HOST_SCREEN=$SCREEN_FILE
track_pid "$XVFB_PID"
HOST_FB=$FB_DIR
FB_DIR=$(mktemp -d "$WORK/fb-guest-XXXXXX")
start_xvfb 640 480
GUEST_DISPLAY=$DISPLAY GUEST_SCREEN=$SCREEN_FILE
track_pid "$XVFB_PID"
FB_DIR=$HOST_FB

rows_on() {  # SIDE: the two paddles' rows on that side's screen
  "on_$1" screenshot "$WORK/$1.xwd"
  paddle_rows "$WORK/$1.xwd" 28 33
  paddle_rows "$WORK/$1.xwd" 620 640
}
in_match() { ! rows_on host | grep -q none; }
hosting() { [ -s "$WORK/host.stdout" ]; }
# A line of the match's text (white, across the middle of the screen) on SIDE's screen.
says_a_line() {
  "on_$1" screenshot "$WORK/$1-line.xwd"
  [ "$(pixels "$WORK/$1-line.xwd" count 0xFFFF 40 220 300 260)" -gt 50 ]
}
# within_half_a_second SIDE WHAT START: SIDE's screen shows a line within 0.5 s of START (a
# monotonic time), watched in its screen file by one process (each look's time is when it
# began, a few milliseconds apart: a look through xwd and a new interpreter took up to a
# tenth of a second on a loaded machine, which the half second is not for).
within_half_a_second() {
  local screen ms
  [ "$1" = host ] && screen=$HOST_SCREEN || screen=$GUEST_SCREEN
  ms=$(probe appears "$screen" "$3" 5 0xFFFF 50 40 220 300 260)
  [ "$ms" != never ] || fail "$2: the $1's screen never said so"
  [ "$ms" -le 500 ] || fail "$2: the $1 showed it after $ms ms, not within 500"
  echo "$2: the $1 showed it within $ms ms"
}

for wm in none openbox; do
  [ "$wm" = openbox ] && on_guest start_window_manager
  : >"$WORK/host.stdout"
  on_host start_side "$HOST_DIR" host --host "$port"
  HOST_PID=$GAME_PID
  wait_until 20 hosting || fail "the host printed no join line"
  read -r _ _ _ code <"$WORK/host.stdout"
  on_guest start_side "$GUEST_DIR" guest --join "127.0.0.1:$port" "$code"
  GUEST_PID=$GAME_PID
  wait_until 20 in_match || fail "the guest did not join ($wm)"
  no_lines() { ! says_a_line host && ! says_a_line guest; }
  wait_until 5 no_lines || fail "a line on a screen while the match runs ($wm)"

  # Silence: the other game stopped.
  start=$(monotonic)
  kill -STOP "$HOST_PID"
  within_half_a_second guest "the host silent ($wm)" "$start"
  kill -CONT "$HOST_PID"
  wait_until 5 eval '! says_a_line guest' || fail "the guest's line stayed once the host was back ($wm)"
  start=$(monotonic)
  kill -STOP "$GUEST_PID"
  within_half_a_second host "the guest silent ($wm)" "$start"
  kill -CONT "$GUEST_PID"
  wait_until 5 eval '! says_a_line host' || fail "the host's line stayed once the guest was back ($wm)"

  # Away: another window takes the guest's focus.
  on_guest xmessage -geometry +0+0 "another program" 2>/dev/null &
  XMESSAGE_PID=$!
  track_pid "$XMESSAGE_PID"
  other=""
  found() { other=$(on_guest xdotool search --classname "^xmessage$" 2>/dev/null | tail -n 1); [ -n "$other" ]; }
  wait_until 10 found || fail "the xmessage window did not appear ($wm)"
  start=$(monotonic)
  on_guest xdotool windowfocus "$other" 2>/dev/null || on_guest xdotool windowfocus "$other"
  within_half_a_second host "the guest away ($wm)" "$start"
  # Away for longer than a silence may last: the guest still answers, the match waits.
  sleep 6
  says_a_line host || fail "the host stopped saying that the guest is away ($wm)"
  ! grep -q connection "$WORK/host.stderr" "$WORK/guest.stderr" || fail "the match ended while the guest was away ($wm)"
  kill "$XMESSAGE_PID"
  wait "$XMESSAGE_PID" 2>/dev/null || true
  game=$(on_guest xdotool search --pid "$GUEST_PID" 2>/dev/null | tail -n 1)
  on_guest xdotool windowfocus "$game" 2>/dev/null || true
  wait_until 5 eval '! says_a_line host' || fail "the host still says the guest is away with its focus back ($wm)"
  before=$(rows_on host | sed -n 2p)
  on_guest hold w 0.3
  moved() { [ "$(rows_on host | sed -n 2p)" != "$before" ]; }
  wait_until 5 moved || fail "the guest's paddle does not move once it is back ($wm)"
  echo "the guest back ($wm): the match goes on"

  for pid in "$GUEST_PID" "$HOST_PID"; do
    GAME_PID=$pid
    kill -TERM "$pid"
    wait_exit 10
  done
done
echo PASS
