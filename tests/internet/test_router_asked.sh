#!/usr/bin/env bash
# --host --internet on a simulated internet (internet_lib.sh): the host, at home behind a router
# that runs miniupnpd, asks it for the match's UDP port. For each way the router offers (UPnP
# alone, NAT-PMP alone, both) the host prints, after the LAN's line, the line that joins from the
# internet, with the router's outside address and the port it forwards; the mapping is in the
# router's table while the host waits, and gone from it after each way of ending: SIGTERM, SIGINT,
# SIGHUP, Escape on the waiting screen (the game runs on), the display lost. A port another machine
# has on the router: the next one, named in the line. No router, or a provider's NAT (a NAT-PMP
# router that reports 100.64.x.x): the host says in one line that a friend outside cannot join this
# way and what would help. Skips without root.
source "$(dirname "$0")/../e2e/lib.sh"
source "$(dirname "$0")/internet_lib.sh"

make_internet
# The guard itself: in the machine's own namespace it runs nothing, whatever name it is given.
for ns in "$NS_LAN" no-such-namespace; do
  status=0
  "$OWN_NS" "$ns" touch "$WORK/ran" 2>/dev/null || status=$?
  [ "$status" = 99 ] && [ ! -e "$WORK/ran" ] || fail "own_namespace ran a command outside the test's namespaces (status $status)"
done
prepare_folder
start_xvfb 640 480
track_pid "$XVFB_PID"
PORT=$((20000 + RANDOM % 20000))

# host [ENV=VALUE...]: the game hosting on PORT with --internet in the LAN namespace.
host() {
  # (SIGINT as a player's terminal gives it: a script's background program starts with it ignored.)
  start_in "$NS_LAN" "$WORK/stdout" "$WORK/stderr" env SDL_AUDIODRIVER=dummy "$@" python3 -c \
    'import os, signal, sys; signal.signal(signal.SIGINT, signal.SIG_DFL); os.execvp(sys.argv[1], sys.argv[1:])' \
    "$GAME_DIR/brastelon" --host "$PORT" --internet
  GAME_PID=$STARTED_PID
}
# public_line: waits for the host's second line, the one that joins from the internet.
public_line() {
  wait_until 10 sh -c "[ \$(wc -l <'$WORK/stdout') -ge 2 ]" ||
    fail "$1: no line that joins from the internet (stdout: $(cat "$WORK/stdout"); stderr: $(cat "$WORK/stderr"))"
  sed -n 2p "$WORK/stdout"
}
code() { sed -n 1p "$WORK/stdout" | awk '{ print $NF }'; }
mapped() { mapped_ports | grep -qx "$1"; }
# gone PORT WHAT: the router forwards PORT no longer, soon after WHAT.
gone() { wait_until 5 sh -c "! ip netns exec $NS_ROUTER $OWN_NS $NS_ROUTER nft list chain inet filter prerouting_miniupnpd | grep -q 'dport $1 '" ||
  fail "the router still forwards UDP port $1 after $2: $(mapped_ports | tr '\n' ' ')"; }
# ends SIGNAL: the host closed by SIGNAL, with status 0.
ends() {
  kill "-$1" "$GAME_PID"
  wait_exit 10
  [ "$EXIT_STATUS" = 0 ] || fail "the host ended with status $EXIT_STATUS after SIG$1"
}

# 1. Each way of the router's, and each way of ending.
for case in "yes no TERM" "no yes INT" "yes yes HUP"; do
  read -r upnp natpmp signal <<<"$case"
  start_router "$upnp" "$natpmp"
  host
  line=$(public_line "UPnP $upnp, NAT-PMP $natpmp")
  [ "$line" = "$GAME_DIR/brastelon --join $ROUTER_OUTSIDE:$PORT $(code)" ] ||
    fail "UPnP $upnp, NAT-PMP $natpmp: the line from the internet is '$line'"
  [ "$(sed -n 1p "$WORK/stdout")" = "$GAME_DIR/brastelon --join $HOST_ADDRESS:$PORT $(code)" ] || fail "the LAN's line is '$(sed -n 1p "$WORK/stdout")'"
  mapped "$PORT" || fail "UPnP $upnp, NAT-PMP $natpmp: the router does not forward $PORT: $(mapped_ports)"
  ends "$signal"
  gone "$PORT" "SIG$signal"
  echo "UPnP $upnp, NAT-PMP $natpmp: '$line', removed after SIG$signal"
  stop_router
done

# 2. Escape on the waiting screen ends the match, not the game: the mapping goes meanwhile.
start_router yes yes
host
public_line Escape >/dev/null
wait_for_window
hold Escape 0.2
gone "$PORT" "Escape on the waiting screen"
kill -0 "$GAME_PID" || fail "the game ended at Escape"
ends TERM

# 3. The display lost (the X server ended): the game ends with status 1, the mapping removed.
host
public_line "the display lost" >/dev/null
mapped "$PORT" || fail "not mapped before the display went"
kill "$XVFB_PID"
wait_exit 10
[ "$EXIT_STATUS" = 1 ] || fail "the display lost: exit status $EXIT_STATUS"
gone "$PORT" "the display was lost"
start_xvfb 640 480
track_pid "$XVFB_PID"

# 4. The port forwarded to another machine of the home already: the next one, named in the line.
for case in "yes no upnpc -a 10.70.3.2 $PORT $PORT UDP" "no yes natpmpc -a $PORT $PORT udp 600"; do
  read -r upnp natpmp other <<<"$case"
  start_router "$upnp" "$natpmp"
  in_ns "$NS_NEIGHBOUR" $other >"$WORK/other.log" 2>&1 || fail "the other machine could not map $PORT: $(cat "$WORK/other.log")"
  mapped "$PORT" || fail "the other machine's mapping of $PORT is not on the router"
  host
  line=$(public_line "the port taken")
  read -r _ _ where _ <<<"$line"
  given=${where##*:}
  [ "${where%:*}" = "$ROUTER_OUTSIDE" ] && [ "$given" != "$PORT" ] && [ "$given" -gt "$PORT" ] && [ "$given" -le $((PORT + 8)) ] ||
    fail "UPnP $upnp, NAT-PMP $natpmp, $PORT taken: the line from the internet is '$line'"
  mapped "$given" || fail "the router does not forward the port named, $given"
  ends TERM
  gone "$given" "SIGTERM"
  mapped "$PORT" || fail "the other machine's mapping went with the host's"
  echo "UPnP $upnp, NAT-PMP $natpmp, $PORT forwarded to another machine: '$line'"
  stop_router
done

# 5. No router answers: one line on standard error, the LAN's line as ever.
host
wait_until 10 grep -q "^Brastelon: No router answered" "$WORK/stderr" || fail "no router: the host said '$(cat "$WORK/stderr")'"
grep -q "forward UDP port $PORT on the router to this machine's address $HOST_ADDRESS\.$" "$WORK/stderr" ||
  fail "no router: the advice is not there: $(cat "$WORK/stderr")"
[ "$(wc -l <"$WORK/stdout")" = 1 ] || fail "no router, yet a second line: $(cat "$WORK/stdout")"
echo "no router: $(cat "$WORK/stderr")"
ends TERM

# 6. A provider's NAT: the router maps, but its outside address is a shared one.
start_in "$NS_ROUTER" "$WORK/stub.log" "$WORK/stub.err" python3 "$INTERNET_DIR/natpmp_stub.py" 10.70.1.1 100.64.7.9
stub=$STARTED_PID
wait_until 10 grep -q listening "$WORK/stub.log" || fail "the NAT-PMP stub did not start: $(cat "$WORK/stub.err")"
host
wait_until 10 grep -q "^Brastelon: The router's outside address 100.64.7.9 is not a public IPv4 address" "$WORK/stderr" ||
  fail "a provider's NAT: the host said '$(cat "$WORK/stderr")'"
[ "$(wc -l <"$WORK/stdout")" = 1 ] || fail "a provider's NAT, yet a second line: $(cat "$WORK/stdout")"
echo "a provider's NAT: $(cat "$WORK/stderr")"
ends TERM
kill "$stub"
echo PASS
