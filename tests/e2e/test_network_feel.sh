#!/usr/bin/env bash
# A network match through a link with delay, jitter and loss: the host and the guest each in a
# network namespace of this test's own, joined by two tap devices with a hub (vde_switch) on one
# and a wire filter (wirefilter) on the other, which delays both directions by DELAY ms ± JITTER ms
# (uniform) and loses datagrams. At each setting the match is played with keys on both sides and
# both screens show the same paddles, and the feel is measured: how long the guest's own paddle
# takes to move after its key (9 presses, printed beside the same in a local two-player match), and
# how long the host's screen takes to show it, over 100 presses, whose 90th percentile must stay
# within half the round trip the link showed in the same run (the relay's own delay, measured just
# before through the same link) + 2 frames + the jitter of one way (the most a datagram from the
# guest to the host is held beyond half the round trip).
# A timing goal on a shared machine: where the floor itself misses (the relay's round trip far off
# what it was set to, or the local match's own paddle slower than a frame and 3 ms at its p90),
# the setting is not judged and the test skips, saying why.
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
# the median round trip of 60 datagrams through it, once it carries datagrams (the measure of the
# bound: 20 datagrams at ±10 ms each way put its half 3.6 ms under the delay set, in one run).
link() {
  for pid in $(ip netns pids "$NS_HOST") $(ip netns pids "$NS_GUEST"); do kill "$pid" 2>/dev/null || true; done
  wait_until 10 eval '[ -z "$(ip netns pids "$NS_HOST")$(ip netns pids "$NS_GUEST")" ]' ||
    fail "the last link's programs did not end in 10 s: $(ip netns pids "$NS_HOST") $(ip netns pids "$NS_GUEST")"
  rm -rf "$WORK/vde"
  ip netns exec "$NS_HOST" vde_switch --daemon --hub --tap ta --sock "$WORK/vde" </dev/null >"$WORK/vde.log" 2>&1
  wait_until 10 test -e "$WORK/vde/ctl" || fail "the hub (vde_switch) made no control socket in 10 s: $(cat "$WORK/vde.log")"
  ip netns exec "$NS_GUEST" setsid -f sh -c "sleep infinity | exec wirefilter -v $WORK/vde:tap://tb -d $1+$2U -l $3" \
    </dev/null >"$WORK/wirefilter.log" 2>&1
  ip netns exec "$NS_HOST" python3 "$E2E_DIR/rtt.py" echo 10.231.7.1 7 60 >"$WORK/echo.out" &
  local echo=$!
  track_pid "$echo"
  wait_until 10 grep -q ready "$WORK/echo.out" || fail "the echo at 10.231.7.1:7 did not start in 10 s"
  # The wire filter joins the hub in its own time: the first datagrams may be lost.
  rtt=$(ip netns exec "$NS_GUEST" python3 "$E2E_DIR/rtt.py" ask 10.231.7.1 7 60 20)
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

# feel SCREEN DISPLAY PRESSES: the milliseconds from the arrows' key on DISPLAY to the right paddle
# moving on SCREEN, over PRESSES presses: sets MEDIAN and P90 (nearest rank; a press not seen to
# move within 2 s counts as slower than any), MISSED (presses not seen to move) and GAP (the
# longest time between two looks at the screen: the measure's own cost).
feel() {
  python3 "$E2E_DIR/feel.py" "$1" 630 "$2" Up Down "$3" 2000 >"$WORK/feel" 2>"$WORK/feel.err" ||
    fail "feel.py on $2: $(cat "$WORK/feel.err")"
  read -r MEDIAN P90 MISSED GAP < <(sed 's/^none /1e9 /' "$WORK/feel" | sort -g | awk '
    { v[NR] = $1 + 0; if (v[NR] == 1e9) missed++; if ($2 > gap) gap = $2 }
    END {
      n = NR
      r = int(0.9 * n); if (r < 0.9 * n) r++
      m = v[int((n + 1) / 2)]; p = v[r]
      printf "%s %s %d %.1f\n", m == 1e9 ? "none" : m, p == 1e9 ? "none" : p, missed, gap
    }')
}

# The local two-player match, for the comparison.
DISPLAY=$GUEST_DISPLAY start_game
wait_for_window
DISPLAY=$GUEST_DISPLAY click_at 5 210
sleep 0.5
feel "$GUEST_SCREEN" "$GUEST_DISPLAY" 20
local_own=$MEDIAN local_p90=$P90
kill -TERM "$GAME_PID"
wait_exit 10
echo "local two-player match: own paddle ${local_own} ms after the key (median of 20, p90 $P90 ms," \
  "longest look $GAP ms)"
[ "$local_own" != none ] || fail "the local match's right paddle did not move within 2 s of its key, 20 times"
# The floor: of the bound's two frames, the host's screen has one to show what came, as the local
# match's own screen has one to show its own key. Where the local match's own paddle takes more
# than a frame and 3 ms at its p90 (a busy machine, or a build whose frames cost more than a
# player's: the sanitizers' ran at 24 ms), the other screen cannot be judged by that bound.
floor_missed=$(awk -v p="$local_p90" 'BEGIN { print (p == "none" || p > 1000 / 60 + 3) ? 1 : 0 }')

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
skipped=() missed=()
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
  feel "$GUEST_SCREEN" "$GUEST_DISPLAY" 9
  own=$MEDIAN
  [ "$own" != none ] || fail "delay $delay ms: the guest's paddle did not move on its own screen within 2 s of its key, 9 times"
  feel "$HOST_SCREEN" "$GUEST_DISPLAY" 100
  DISPLAY=$HOST_DISPLAY hold s 0.3
  # Both screens come to show the same paddles, once the last key has crossed the link.
  wait_until 10 paddles_agree || fail "delay $delay ms: 10 s after the last key the paddle in columns $cols differs: host $h, guest $g"
  goal=$(awk -v r="$rtt" -v j="$jitter" 'BEGIN { printf "%.1f", r / 2 + 2000 / 60 + j }')
  setting="delay ${delay}±${jitter} ms each way, ${loss} % loss"
  echo "$setting: round trip ${rtt} ms; own paddle ${own} ms after the key (local ${local_own} ms);" \
    "the other screen over 100 presses: median ${MEDIAN} ms, p90 ${P90} ms (bound: half the round trip" \
    "+ 2 frames + ${jitter} ms = ${goal} ms), ${MISSED} not seen to move, longest look ${GAP} ms"
  # The floor: the relay holding a round trip near what it was set to (a busy machine adds its own).
  if awk -v r="$rtt" -v d="$delay" -v j="$jitter" 'BEGIN { exit !(r - 2 * d > j + 10 || 2 * d - r > j + 10) }'; then
    skipped+=("$setting: the relay's own round trip ${rtt} ms, set to $((2 * delay)) ± $((2 * jitter)) ms")
  elif ((floor_missed)); then
    skipped+=("$setting: the local match's own paddle moved ${local_p90} ms after its key at its p90, over a frame and 3 ms")
  elif [ "$P90" = none ] || awk -v p="$P90" -v g="$goal" 'BEGIN { exit !(p > g) }'; then
    missed+=("$setting: the other screen's p90 ${P90} ms over ${goal} ms (round trip ${rtt} ms)")
  fi
  # Looked at before the two are closed: the one closed second may hear of the other's leaving first.
  grep -q 'The other player left\|connection to the other player was lost' "$WORK/host.stderr" "$WORK/guest.stderr" &&
    fail "delay $delay ms: the match ended early: $(cat "$WORK/host.stderr" "$WORK/guest.stderr")"
  kill -TERM "$HOST_PID" "$GUEST_PID"
  for pid in "$HOST_PID" "$GUEST_PID"; do GAME_PID=$pid; wait_exit 15; done
done
((${#missed[@]} == 0)) || fail "the other player's moves came late: $(printf '%s; ' "${missed[@]}")"
((${#skipped[@]} == 0)) || skip "the floor itself missed, not judged: $(printf '%s; ' "${skipped[@]}")"
echo PASS
