# A simulated internet of network namespaces, all made by the test that sources this (after
# tests/e2e/lib.sh), and removed with it whatever way it ends:
#
#   host's home                 the internet          guest's home
#   LAN 10.70.1.2 -- ROUTER 10.70.1.1 | 11.0.0.1 -- WAN 11.0.0.254 | 11.0.1.254 -- GROUTER 11.0.1.1 | 10.70.2.1 -- GUEST 10.70.2.2
#   NEIGHBOUR 10.70.3.2 -- 10.70.3.1 (another machine of the host's home, on a port of its own)
#
# ROUTER masquerades its home and runs miniupnpd (UPnP IGD and NAT-PMP, as asked); GROUTER only
# masquerades, as a home router does. The outside side is an ordinary unicast range (miniupnpd
# refuses reserved ones as its outside address) inside these namespaces only: their links reach
# nothing else, and no namespace has a route out of them.
#
# Whatever here asks a router for a port, starts miniupnpd or runs nft does it through
# own_namespace (beside this file), which refuses to run anything in the machine's own network
# namespace.

INTERNET_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
OWN_NS=$INTERNET_DIR/own_namespace
[ "$(id -u)" -eq 0 ] || skip "the simulated internet needs root (network namespaces, nftables): not root here"
for tool in ip nft miniupnpd upnpc natpmpc python3; do
  command -v "$tool" >/dev/null 2>&1 || PATH=$PATH:/usr/sbin:/sbin command -v "$tool" >/dev/null 2>&1 ||
    skip "$tool is not installed (./setup test installs it)"
done
export PATH=$PATH:/usr/sbin:/sbin

export BRASTELON_TEST_START_NETNS
BRASTELON_TEST_START_NETNS=$(stat -L -c %i /proc/self/ns/net)
# Under the sanitizers, with libminiupnpc's one report left out (asan.supp says why).
[ -z "${ASAN_OPTIONS:-}" ] || export ASAN_OPTIONS="$ASAN_OPTIONS:suppressions=$INTERNET_DIR/asan.supp"
RUN_ID=bi$$-$RANDOM
NS_LAN=$RUN_ID-lan NS_NEIGHBOUR=$RUN_ID-neighbour NS_ROUTER=$RUN_ID-router NS_WAN=$RUN_ID-wan NS_GROUTER=$RUN_ID-grouter NS_GUEST=$RUN_ID-guest
NAMESPACES=()
ROUTER_OUTSIDE=11.0.0.1 HOST_ADDRESS=10.70.1.2 GUEST_ADDRESS=10.70.2.2

# end_namespaces: every process in the test's namespaces ended, the namespaces removed.
end_namespaces() {
  local ns pid
  for ns in "${NAMESPACES[@]}"; do
    for pid in $(ip netns pids "$ns" 2>/dev/null); do kill -9 "$pid" 2>/dev/null || true; done
  done
  # The test's other programs too, reaped here.
  for pid in "${OTHER_PIDS[@]}"; do kill -9 "$pid" 2>/dev/null || true; done
  for pid in "${OTHER_PIDS[@]}"; do wait "$pid" 2>/dev/null || true; done
  for ns in "${NAMESPACES[@]}"; do ip netns del "$ns" 2>/dev/null || true; done
}
trap '{ end_namespaces; cleanup; } 2>/dev/null' EXIT
# Ended by a signal (a time limit's SIGTERM), the test removes them all the same.
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

# in NS COMMAND...: COMMAND in namespace NS, refused should NS be the machine's own.
in_ns() {
  local ns=$1
  shift
  ip netns exec "$ns" "$OWN_NS" "$ns" "$@"
}

# start_in NS OUT ERR COMMAND...: COMMAND in the background in NS (as in_ns), its output to the
# files OUT and ERR; STARTED_PID is its process (tracked: ended with the test).
start_in() {
  rm -f "$2" "$3"  # never a wait that reads the last program's output
  ip netns exec "$1" "$OWN_NS" "$1" "${@:4}" >"$2" 2>"$3" &
  STARTED_PID=$!
  track_pid "$STARTED_PID"
}

new_namespace() {
  ip netns add "$1" 2>/dev/null || skip "no network namespace can be made here"
  NAMESPACES+=("$1")
  ip -n "$1" link set lo up
}

# wire NS_A DEV_A ADDRESS_A NS_B DEV_B ADDRESS_B: a cable between two namespaces (the pair is made
# inside them: no name in the machine's own namespace).
wire() {
  ip -n "$1" link add "$2" type veth peer name "$5" netns "$4"
  ip -n "$1" addr add "$3/24" dev "$2"
  ip -n "$4" addr add "$6/24" dev "$5"
  ip -n "$1" link set "$2" up
  ip -n "$4" link set "$5" up
}

# make_internet: the six namespaces, their cables, routes and the two routers' masquerade.
make_internet() {
  local ns
  for ns in "$NS_LAN" "$NS_NEIGHBOUR" "$NS_ROUTER" "$NS_WAN" "$NS_GROUTER" "$NS_GUEST"; do new_namespace "$ns"; done
  wire "$NS_LAN" eth0 "$HOST_ADDRESS" "$NS_ROUTER" lan0 10.70.1.1
  wire "$NS_NEIGHBOUR" eth0 10.70.3.2 "$NS_ROUTER" lan1 10.70.3.1
  ip -n "$NS_NEIGHBOUR" route add default via 10.70.3.1
  wire "$NS_ROUTER" wan0 "$ROUTER_OUTSIDE" "$NS_WAN" home1 11.0.0.254
  wire "$NS_WAN" home2 11.0.1.254 "$NS_GROUTER" wan0 11.0.1.1
  wire "$NS_GROUTER" lan0 10.70.2.1 "$NS_GUEST" eth0 "$GUEST_ADDRESS"
  ip -n "$NS_LAN" route add default via 10.70.1.1
  ip -n "$NS_ROUTER" route add default via 11.0.0.254
  ip -n "$NS_GROUTER" route add default via 11.0.1.254
  ip -n "$NS_GUEST" route add default via 10.70.2.1
  for ns in "$NS_ROUTER" "$NS_WAN" "$NS_GROUTER"; do in_ns "$ns" sysctl -q -w net.ipv4.ip_forward=1; done
  # The guest's home router: masquerade alone.
  in_ns "$NS_GROUTER" nft -f - <<'NFT'
table ip home {
  chain postrouting { type nat hook postrouting priority srcnat; policy accept; oifname "wan0" masquerade; }
}
NFT
  # The host's: masquerade, and the table and chains miniupnpd writes its mappings into.
  in_ns "$NS_ROUTER" nft -f - <<'NFT'
table ip home {
  chain postrouting { type nat hook postrouting priority srcnat; policy accept; oifname "wan0" masquerade; }
}
table inet filter {
  chain forward { type filter hook forward priority filter; policy accept; jump miniupnpd; }
  chain miniupnpd { }
  chain prerouting_miniupnpd { type nat hook prerouting priority dstnat; policy accept; }
  chain postrouting_miniupnpd { type nat hook postrouting priority srcnat; policy accept; }
}
NFT
}

ROUTER_PID=""
# start_router UPNP NATPMP: miniupnpd on the host's router, each way "yes" or "no"; its own
# config, lease file and pid file; waits until it listens.
start_router() {
  local conf=$WORK/miniupnpd.conf
  stop_router
  cat >"$conf" <<CONF
ext_ifname=wan0
ext_ip=$ROUTER_OUTSIDE
listening_ip=lan0
listening_ip=lan1
port=0
enable_upnp=$1
enable_natpmp=$2
secure_mode=yes
system_uptime=yes
notify_interval=60
clean_ruleset_interval=600
lease_file=$WORK/miniupnpd.leases
uuid=7e1e3f0a-6c2b-4c59-9b3a-$(printf '%012d' $$)
allow 1024-65535 10.70.1.0/24 1024-65535
allow 1024-65535 10.70.3.0/24 1024-65535
deny 0-65535 0.0.0.0/0 0-65535
CONF
  : >"$WORK/miniupnpd.leases"
  start_in "$NS_ROUTER" "$WORK/miniupnpd.log" "$WORK/miniupnpd.log" miniupnpd -d -f "$conf" -P "$WORK/miniupnpd.pid"
  ROUTER_PID=$STARTED_PID
  local listening="ss -H -l -n -u"
  [ "$2" = yes ] && wait_until 10 sh -c "ip netns exec $NS_ROUTER $listening | grep -q ':5351 '"
  [ "$1" = yes ] && wait_until 10 sh -c "ip netns exec $NS_ROUTER $listening | grep -q ':1900 '"
  kill -0 "$ROUTER_PID" 2>/dev/null || fail "miniupnpd did not start: $(cat "$WORK/miniupnpd.log")"
}

stop_router() {
  [ -n "$ROUTER_PID" ] || return 0
  kill "$ROUTER_PID" 2>/dev/null || true
  wait "$ROUTER_PID" 2>/dev/null || true
  ROUTER_PID=""
}

# mapped_ports: the outside UDP ports the host's router forwards now, one a line (from its nat chain).
mapped_ports() {
  in_ns "$NS_ROUTER" nft list chain inet filter prerouting_miniupnpd | sed -n 's/.*th dport \([0-9]*\) dnat.*/\1/p' | sort -n
}
