#!/usr/bin/env bash
# A network match through a link with delay, jitter and loss: the host and the guest each in a
# network namespace of this test's own, joined by two tap devices with a hub (vde_switch) on one
# and a wire filter (wirefilter) on the other, which delays both directions. At each round trip
# tried the match is played with keys on both sides and both screens show the same paddles, and
# the feel is measured and printed (not judged: the machine is shared): how long the guest's own
# paddle takes to move after its key, against the same in a local two-player match, and how long
# the host's screen takes to show it, against half the round trip and two frames.
# Skips where namespaces, tap devices or the VDE tools are not to be had.
source "$(dirname "$0")/lib.sh"

command -v vde_switch >/dev/null && command -v wirefilter >/dev/null || skip "vde_switch and wirefilter are not installed"
NS_HOST=brastelon-host-$$ NS_GUEST=brastelon-guest-$$
ip netns add "$NS_HOST" 2>/dev/null || skip "no network namespace can be made here"
ip netns add "$NS_GUEST" 2>/dev/null || { ip netns del "$NS_HOST"; skip "no network namespace can be made here"; }
# Whatever this test started inside its namespaces ends with them.
end_namespaces() {
  local ns pid
  for ns in "$NS_HOST" "$NS_GUEST"; do
    for pid in $(ip netns pids "$ns" 2>/dev/null); do kill "$pid" 2>/dev/null || true; done
    ip netns del "$ns" 2>/dev/null || true
  done
}
trap 'end_namespaces; cleanup' EXIT
for side in "$NS_HOST ta 10.231.7.1" "$NS_GUEST tb 10.231.7.2"; do
  read -r ns tap address <<<"$side"
  ip -n "$ns" link set lo up
  ip -n "$ns" tuntap add dev "$tap" mode tap 2>/dev/null || skip "no tap device can be made here"
  ip -n "$ns" addr add "$address/24" dev "$tap"
  ip -n "$ns" link set "$tap" up
done

# link DELAY_MS JITTER_MS LOSS_PERCENT: the wire filter between the two taps, made afresh, and RTT
# the median round trip through it, once it carries datagrams.
link() {
  for pid in $(ip netns pids "$NS_HOST") $(ip netns pids "$NS_GUEST"); do kill "$pid" 2>/dev/null || true; done
  wait_until 10 eval '[ -z "$(ip netns pids "$NS_HOST")$(ip netns pids "$NS_GUEST")" ]' ||
    fail "the last link's programs did not end in 10 s: $(ip netns pids "$NS_HOST") $(ip netns pids "$NS_GUEST")"
  rm -rf "$WORK/vde"
  ip netns exec "$NS_HOST" vde_switch --daemon --hub --tap ta --sock "$WORK/vde" </dev/null >"$WORK/vde.log" 2>&1
  wait_until 10 test -e "$WORK/vde/ctl" || fail "the hub (vde_switch) made no control socket in 10 s: $(cat "$WORK/vde.log")"
  ip netns exec "$NS_GUEST" setsid -f sh -c "sleep infinity | exec wirefilter -v $WORK/vde:tap://tb -d $1+$2 -l $3" \
    </dev/null >"$WORK/wirefilter.log" 2>&1
  ip netns exec "$NS_HOST" python3 "$E2E_DIR/rtt.py" echo 10.231.7.1 7 60 >"$WORK/echo.out" &
  local echo=$!
  track_pid "$echo"
  wait_until 10 grep -q ready "$WORK/echo.out" || fail "the echo at 10.231.7.1:7 did not start in 10 s"
  # The wire filter joins the hub in its own time: the first datagrams may be lost.
  rtt=$(ip netns exec "$NS_GUEST" python3 "$E2E_DIR/rtt.py" ask 10.231.7.1 7 10 20)
  kill "$echo" 2>/dev/null || true
  wait "$echo" 2>/dev/null || true
  [ "$rtt" != none ] || fail "the link between the namespaces carried no datagram to the echo and back in 20 s" \
    "(hub: $(cat "$WORK/vde.log"); wire filter: $(cat "$WORK/wirefilter.log"))"
}

prepare_folder
make_wallpaper "$GAME_DIR/wallpaper.jpg" 8 8
cp -r "$GAME_DIR" "$WORK/guest"
start_xvfb 640 480
HOST_DISPLAY=$DISPLAY HOST_SCREEN=$SCREEN_FILE
track_pid "$XVFB_PID"
HOST_FB=$FB_DIR
FB_DIR=$(mktemp -d "$WORK/fb-guest-XXXXXX")
start_xvfb 640 480
GUEST_DISPLAY=$DISPLAY GUEST_SCREEN=$SCREEN_FILE FB_DIR=$HOST_FB

# median: of the numbers on standard input.
median() { sort -n | awk '{ v[NR] = $1 } END { if (NR == 0) print "none"; else print v[int((NR + 1) / 2)] }'; }
# feel SCREEN DISPLAY TRIES: the median milliseconds from the arrows' key on DISPLAY to the right
# paddle moving on SCREEN, up and down in turn; "none" when no try saw it move within 2 s.
feel() {
  local i key
  for i in $(seq "$3"); do
    if ((i % 2)); then key=Up; else key=Down; fi
    python3 "$E2E_DIR/feel.py" "$1" 630 "$2" "$key" 2000
    sleep 0.2
  done >"$WORK/feel"
  { grep -v none "$WORK/feel" || true; } | median  # (grep finds no line: every try none)
}

# The local two-player match, for the comparison.
DISPLAY=$GUEST_DISPLAY start_game
wait_for_window
DISPLAY=$GUEST_DISPLAY click_at 5 210
sleep 0.5
local_own=$(feel "$GUEST_SCREEN" "$GUEST_DISPLAY" 9)
kill -TERM "$GAME_PID"
wait_exit 10
echo "local two-player match: own paddle ${local_own} ms after the key"

# paddles_agree: the host's and the guest's screens show both paddles in the same rows (cols, h, g
# say where they differ).
paddles_agree() {
  DISPLAY=$HOST_DISPLAY screenshot "$WORK/host.xwd"
  DISPLAY=$GUEST_DISPLAY screenshot "$WORK/guest.xwd"
  for cols in "28 33" "620 640"; do
    h=$(paddle_rows "$WORK/host.xwd" $cols) g=$(paddle_rows "$WORK/guest.xwd" $cols)
    [ "$h" = "$g" ] && [ "$h" != none ] || return 1
  done
}

port=$(python3 -c 'import random; print(random.randint(20000, 40000))')
for condition in "10 2 0" "25 5 2" "50 10 5" "100 10 5"; do
  read -r delay jitter loss <<<"$condition"
  link "$delay" "$jitter" "$loss"
  port=$((port + 1))
  # The last round's line gone first: the host's own file is made by its shell in its own time.
  rm -f "$WORK/host.stdout"
  DISPLAY=$HOST_DISPLAY ip netns exec "$NS_HOST" env SDL_AUDIODRIVER=dummy "$GAME_DIR/brastelon" --host "$port" \
    >"$WORK/host.stdout" 2>"$WORK/host.stderr" &
  HOST_PID=$!
  track_pid "$HOST_PID"
  wait_until 10 line_written "$WORK/host.stdout" || fail "the host printed no join command in 10 s: '$(cat "$WORK/host.stdout")'"
  read -r _ _ _ code <"$WORK/host.stdout"
  DISPLAY=$GUEST_DISPLAY ip netns exec "$NS_GUEST" env SDL_AUDIODRIVER=dummy "$WORK/guest/brastelon" \
    --join "10.231.7.1:$port" "$code" >"$WORK/guest.stdout" 2>"$WORK/guest.stderr" &
  GUEST_PID=$!
  track_pid "$GUEST_PID"
  GAME_PID=$GUEST_PID
  DISPLAY=$GUEST_DISPLAY wait_for_window
  GAME_PID=$HOST_PID
  DISPLAY=$HOST_DISPLAY xdotool search --onlyvisible --name '^Brastelon$' windowfocus 2>/dev/null || true
  sleep 1
  own=$(feel "$GUEST_SCREEN" "$GUEST_DISPLAY" 9)
  [ "$own" != none ] || fail "delay $delay ms: the guest's paddle did not move on its own screen within 2 s of its key, 9 times"
  other=$(feel "$HOST_SCREEN" "$GUEST_DISPLAY" 9)
  [ "$other" != none ] || fail "delay $delay ms: the guest's paddle did not move on the host's screen within 2 s of its key, 9 times"
  DISPLAY=$HOST_DISPLAY hold s 0.3
  # Both screens come to show the same paddles, once the last key has crossed the link.
  wait_until 10 paddles_agree || fail "delay $delay ms: 10 s after the last key the paddle in columns $cols differs: host $h, guest $g"
  goal=$(awk -v r="$rtt" 'BEGIN { printf "%.1f", r / 2 + 2000 / 60 }')
  echo "round trip ${rtt} ms (delay ${delay}+${jitter} ms each way, ${loss} % loss): own paddle ${own} ms" \
    "after the key (local ${local_own} ms); the other screen ${other} ms (half the round trip + 2 frames: ${goal} ms)"
  # Looked at before the two are closed: the one closed second may hear of the other's leaving first.
  grep -q 'The other player left\|connection to the other player was lost' "$WORK/host.stderr" "$WORK/guest.stderr" &&
    fail "delay $delay ms: the match ended early: $(cat "$WORK/host.stderr" "$WORK/guest.stderr")"
  kill -TERM "$HOST_PID" "$GUEST_PID"
  for pid in "$HOST_PID" "$GUEST_PID"; do GAME_PID=$pid; wait_exit 15; done
done
echo PASS
