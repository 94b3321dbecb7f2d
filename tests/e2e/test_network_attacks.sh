#!/usr/bin/env bash
# A hosted match against a stranger at its port (attacker.py, on loopback only): connections that
# never join, CONNECTs that never finish, guessing the code a connection a guess, a flood during
# the match, DISCONNECTs in the guest's name; and the port once the match is over. Through each,
# the real guest joins with the printed line within its usual time (measured here first, with no
# stranger), the match goes on, and when it ends the host listens no more.
source "$(dirname "$0")/lib.sh"

# A case that fails is said, and the others are still tried; the test fails at its end.
FAILED=""
failed() { echo "FAIL: $*" >&2; FAILED=1; }

ATTACKER="$E2E_DIR/attacker.py"
port=$(free_udp_port)
two_sides


start_xvfb 640 480
HOST_DISPLAY=$DISPLAY
track_pid "$XVFB_PID"
HOST_FB=$FB_DIR
FB_DIR=$(mktemp -d "$WORK/fb-guest-XXXXXX")
start_xvfb 640 480
GUEST_DISPLAY=$DISPLAY
FB_DIR=$HOST_FB
export DISPLAY=$HOST_DISPLAY

left_cols=(28 33) right_cols=(620 640)
host_rows() {
  on_host screenshot "$WORK/host.xwd"
  SCREEN_H=480 paddle_rows "$WORK/host.xwd" "${left_cols[@]}"
  SCREEN_H=480 paddle_rows "$WORK/host.xwd" "${right_cols[@]}"
}
in_match() { ! host_rows | grep -q none; }
hosting() { [ -s "$WORK/host.stdout" ]; }

# host: a host waiting; its join line's code in $code.
host() {
  : >"$WORK/host.stdout"
  on_host start_side "$HOST_DIR" host --host "$port"
  HOST_PID=$GAME_PID
  wait_until 20 hosting || fail "the host printed no join line"
  read -r _ _ _ code <"$WORK/host.stdout"
}
# guest_joins WHAT: the guest joins with the code; the time it took until the host's screen shows
# the match is in $joined_ms (fails past the bound).
guest_joins() {
  local start
  start=$(monotonic)
  on_guest start_side "$GUEST_DIR" guest --join "127.0.0.1:$port" "$code"
  GUEST_PID=$GAME_PID
  wait_until "$JOIN_BOUND" in_match || { failed "$1: the real guest did not get in within $JOIN_BOUND s"; return; }
  joined_ms=$(python3 -c "print(round(($(monotonic) - $start) * 1000))")
  echo "$1: the real guest got in in $joined_ms ms"
}
# the_match_goes_on WHAT: neither side ended, and the guest's W still moves its paddle on the host.
the_match_goes_on() {
  local before after
  ! grep -q "connection" "$WORK/host.stderr" "$WORK/guest.stderr" ||
    { failed "$1: the match ended: $(cat "$WORK/host.stderr" "$WORK/guest.stderr")"; return; }
  KEY=$([ "${KEY:-s}" = s ] && echo w || echo s)  # up and down by turns, never stuck at an edge
  before=$(host_rows | sed -n 2p)
  on_guest hold "$KEY" 0.3
  moved() { [ "$(host_rows | sed -n 2p)" != "$before" ]; }
  wait_until 5 moved || { failed "$1: the guest's $KEY no longer moves its paddle on the host's screen (rows $before)"; return; }
  echo "$1: the match goes on"
}
end_both() {
  local pid
  for pid in "$GUEST_PID" "$HOST_PID"; do
    GAME_PID=$pid
    kill -TERM "$pid" 2>/dev/null || true
    wait_exit 10
  done
}

# Without a stranger: the usual time, and the bound of every case (three times it, and a second).
JOIN_BOUND=20
host
guest_joins "no stranger"
JOIN_BOUND=$(python3 -c "print(max(3, round(3 * $joined_ms / 1000 + 1)))")
end_both

# Two ENet connections that never send a join: a stranger's, and even two of someone with the
# code from another address (dropped at the join deadline; they never fill the host).
host
python3 "$ATTACKER" idle "$port" 12 >"$WORK/idle.out" &
track_pid $!
python3 "$ATTACKER" idle "$port" 12 --from 127.0.0.2 --code "$code" >"$WORK/idle-code.out" &
track_pid $!
started() { grep -q "^idle: started" "$WORK/idle.out" && grep -q "^idle: started" "$WORK/idle-code.out"; }
wait_until 10 started || fail "the connections that never join were not started"
guest_joins "two connections that never join"
end_both

# Two CONNECTs whose handshake never finishes.
host
python3 "$ATTACKER" connects "$port" 2
guest_joins "two CONNECTs that never finish"
end_both

# Guessing the code, a new connection a guess, while the guest joins: no guess is answered.
host
python3 "$ATTACKER" guess "$port" 6 --keyed >"$WORK/guess.out" &
guesser=$!
track_pid "$guesser"
guest_joins "guessing the code"
wait "$guesser"
cat "$WORK/guess.out"
grep -q ", 0 answered$" "$WORK/guess.out" || failed "a stranger's guess was answered: $(cat "$WORK/guess.out")"

# DISCONNECTs in the guest's name, its address and port (a raw socket, which wants root).
guest_port=$(ss -uanpH | grep "pid=$GUEST_PID," | awk '{print $4}' | sed -n 1p)
guest_port=${guest_port##*:}
[ -n "$guest_port" ] || fail "the guest's port was not found"
if python3 "$ATTACKER" disconnects "$port" "$guest_port"; then
  the_match_goes_on "DISCONNECTs in the guest's name"
else
  echo "DISCONNECTs in the guest's name: not tried (no raw socket without root)"
fi

end_both

# A flood during a match.
host
guest_joins "a match to flood"
python3 "$ATTACKER" flood "$port" 5 100000 >"$WORK/flood.out" &
flooder=$!
track_pid "$flooder"
the_match_goes_on "a flood of strangers' datagrams"
wait "$flooder"
cat "$WORK/flood.out"
the_match_goes_on "after the flood"

# The match over (Escape on the guest), the host's port is free.
on_guest hold Escape 0.2
wait_until 10 grep -q "left the match" "$WORK/host.stderr" || failed "the host did not hear the guest leave"
listening() { ss -uanH | awk '{print $4}' | grep -q ":$port\$"; }
if wait_until 5 eval '! listening'; then
  echo "after the match: the host listens no more"
else
  failed "the host still listens on UDP port $port after the match"
fi
end_both
[ -z "$FAILED" ] || exit 1
echo PASS
