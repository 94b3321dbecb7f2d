#!/usr/bin/env bash
# The mapping's lease renewed before it ends, by UPnP and by NAT-PMP: with a lease of 6 seconds (BRASTELON_TEST_LEASE_SECONDS,
# read by the mapping alone) the host's port stays forwarded over several leases, while a mapping
# of another machine's with the same lease, never renewed, is dropped by the router meanwhile
# (which shows the router does drop a lease that runs out). Then the host ends and its mapping goes.
# A host that crashes leaves only its lease, which runs out.
# Skips without root.
source "$(dirname "$0")/../e2e/lib.sh"
source "$(dirname "$0")/internet_lib.sh"

make_internet
prepare_folder
start_xvfb 640 480
PORT=$((20000 + RANDOM % 20000))
# Short, yet long enough that a renewal at half of it is in time on a loaded machine (under the
# sanitizers too).
LEASE=6
forwarded() { mapped_ports | grep -qx "$1"; }
unmapped() { ! ip netns exec "$NS_ROUTER" "$OWN_NS" "$NS_ROUTER" nft list chain inet filter prerouting_miniupnpd | grep -q "dport $1 "; }
# Each way alone, its witness asked the same way by the other machine of the home.
for case in "yes no upnpc -a 10.70.3.2 $((PORT + 100)) $((PORT + 100)) UDP $LEASE" "no yes natpmpc -a $((PORT + 100)) $((PORT + 100)) udp $LEASE"; do
  read -r upnp natpmp witness <<<"$case"
  start_router "$upnp" "$natpmp"
  start_in "$NS_LAN" "$WORK/stdout" "$WORK/stderr" env SDL_AUDIODRIVER=dummy BRASTELON_TEST_LEASE_SECONDS=$LEASE \
    "$GAME_DIR/brastelon" --host "$PORT" --internet
  GAME_PID=$STARTED_PID
  wait_until 10 sh -c "[ \$(wc -l <'$WORK/stdout') -ge 2 ]" || fail "no line from the internet: $(cat "$WORK/stderr")"
  in_ns "$NS_NEIGHBOUR" $witness >"$WORK/other.log" 2>&1 || fail "the other machine's mapping: $(cat "$WORK/other.log")"
  started=$SECONDS
  forwarded "$PORT" && forwarded $((PORT + 100)) || fail "not both mapped: $(mapped_ports | tr '\n' ' ')"
  # The other machine's lease runs out and the router drops it.
  wait_until 30 unmapped $((PORT + 100)) || fail "the router kept a lease of $LEASE s that was not renewed for $((SECONDS - started)) s"
  dropped=$((SECONDS - started))
  # The host's, renewed, stays over three leases and more.
  while [ $((SECONDS - started)) -lt $((dropped + 2 * LEASE)) ]; do
    forwarded "$PORT" || fail "UPnP $upnp, NAT-PMP $natpmp: the host's mapping of $PORT (a lease of $LEASE s) was dropped after $((SECONDS - started)) s"
    sleep 0.5
  done
  echo "UPnP $upnp, NAT-PMP $natpmp, a lease of $LEASE s: another machine's unrenewed one dropped after ${dropped} s; the host's still there after $((SECONDS - started)) s"
  kill -TERM "$GAME_PID"
  wait_exit 10
  [ "$EXIT_STATUS" = 0 ] || fail "exit status $EXIT_STATUS"
  wait_until 5 unmapped "$PORT" || fail "the mapping is still there after the end"
done

# A crash (SIGKILL) removes nothing: the lease runs out, and the router drops the mapping then.
start_router yes yes
start_in "$NS_LAN" "$WORK/stdout" "$WORK/stderr" env SDL_AUDIODRIVER=dummy BRASTELON_TEST_LEASE_SECONDS=$LEASE \
  "$GAME_DIR/brastelon" --host "$PORT" --internet
GAME_PID=$STARTED_PID
wait_until 10 sh -c "[ \$(wc -l <'$WORK/stdout') -ge 2 ]" || fail "no line from the internet: $(cat "$WORK/stderr")"
kill -KILL "$GAME_PID"
wait_exit 10 2>/dev/null  # (the shell's word on the kill left out)
killed=$SECONDS
forwarded "$PORT" || fail "the mapping went at a crash: something else removed it"
wait_until 30 unmapped "$PORT" || fail "a crashed host's lease of $LEASE s still forwards after $((SECONDS - killed)) s"
echo "a crash: the mapping dropped by the router $((SECONDS - killed)) s later, as its lease ran out"
echo PASS
