#!/usr/bin/env bash
# bench/run's section 8: --host --internet on the tests' simulated internet (tests/internet), root
# only (exit 77 otherwise, or without miniupnpd and its tools):
#   - the time from the host's start to its line from the internet, with a router offering
#     NAT-PMP alone, then UPnP alone (STARTS starts each);
#   - the time a guest takes to join: from its start to the host's screen showing the match, for
#     a guest at another home running the host's line from the internet, beside one on the host's
#     own network running the LAN's line (the other machine of the host's home), in turns.
# Prints the figures, and lines "goal|WHAT|VALUE|LIMIT|UNIT" for bench/run's goals.
# Usage: bench/internet.sh BRASTELON [STARTS]
source "$(dirname "$0")/../tests/e2e/lib.sh"
source "$(dirname "$0")/../tests/internet/internet_lib.sh"
STARTS=${2:-7}

make_internet
prepare_folder
make_wallpaper "$GAME_DIR/wallpaper.jpg" 8 8
cp -r "$GAME_DIR" "$WORK/guest"
start_xvfb 640 480
HOST_SCREEN=$SCREEN_FILE HOST_DISPLAY=$DISPLAY
track_pid "$XVFB_PID"
PORT=$((20000 + RANDOM % 20000))

stats() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%.1f %.1f %.1f\n", m, v[1], v[NR] }'; }
ms_since() { awk -v a="$1" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.1f", (b - a) * 1000 }'; }
host() {
  start_in "$NS_LAN" "$WORK/host.stdout" "$WORK/host.stderr" env SDL_AUDIODRIVER=dummy "$GAME_DIR/brastelon" --host "$PORT" --internet
  GAME_PID=$STARTED_PID
}
end_host() {
  kill -TERM "$GAME_PID"
  wait_exit 10
}
lines() { wc -l <"$WORK/host.stdout"; }

# 1. To the line from the internet.
for way in "no yes NAT-PMP" "yes no UPnP"; do
  read -r upnp natpmp name <<<"$way"
  start_router "$upnp" "$natpmp"
  times=()
  for _ in $(seq "$STARTS"); do
    t0=$EPOCHREALTIME
    host
    for _ in $(seq 1000); do [ "$(lines)" -ge 2 ] && break; sleep 0.005; done
    [ "$(lines)" -ge 2 ] || fail "$name: no line from the internet: $(cat "$WORK/host.stderr")"
    times+=("$(ms_since "$t0")")
    end_host
  done
  read -r med lo hi <<<"$(stats "${times[@]}")"
  printf '  %-8s from the start to the line from the internet: %7.1f ms  [%.1f - %.1f]\n' "$name" "$med" "$lo" "$hi"
  echo "goal|the line from the internet through $name, from the start|$med|$([ "$name" = UPnP ] && echo 2500 || echo 500)|ms"
done
# (the start itself, to the LAN's line, for the comparison)
times=()
for _ in $(seq "$STARTS"); do
  t0=$EPOCHREALTIME
  host
  for _ in $(seq 1000); do [ "$(lines)" -ge 1 ] && break; sleep 0.005; done
  times+=("$(ms_since "$t0")")
  end_host
done
read -r med lo hi <<<"$(stats "${times[@]}")"
printf '  %-8s from the start to the LAN'"'"'s line:           %7.1f ms  [%.1f - %.1f]\n' "" "$med" "$lo" "$hi"

# 2. The join: from the guest's start to the host's screen showing the match (its right paddle).
start_router yes yes
HOST_FB=$FB_DIR
FB_DIR=$(mktemp -d "$WORK/fb-guest-XXXXXX")
start_xvfb 640 480
GUEST_DISPLAY=$DISPLAY FB_DIR=$HOST_FB
track_pid "$XVFB_PID"
match_shown() { [ "$(probe find "$HOST_SCREEN" 620 0 640 480 2>/dev/null | awk '{ print $1 }')" != none ]; }
internet=() lan=()
for _ in $(seq "$STARTS"); do
  for where in internet lan; do
    DISPLAY=$HOST_DISPLAY host
    HOST_PID=$GAME_PID
    wait_until 10 sh -c "[ \$(wc -l <'$WORK/host.stdout') -ge 2 ]" || fail "no line from the internet"
    DISPLAY=$HOST_DISPLAY wait_for_window
    if [ "$where" = internet ]; then ns=$NS_GUEST line=$(sed -n 2p "$WORK/host.stdout"); else ns=$NS_NEIGHBOUR line=$(sed -n 1p "$WORK/host.stdout"); fi
    ! match_shown || fail "the host shows a match before the guest came"
    t0=$EPOCHREALTIME
    DISPLAY=$GUEST_DISPLAY start_in "$ns" "$WORK/guest.stdout" "$WORK/guest.stderr" env SDL_AUDIODRIVER=dummy \
      PATH="$WORK/guest:$PATH" sh -c "exec $line"
    GUEST_PID=$STARTED_PID
    for _ in $(seq 2000); do match_shown && break; sleep 0.005; done
    match_shown || fail "$where: the guest did not join: $(cat "$WORK/guest.stderr")"
    if [ "$where" = internet ]; then internet+=("$(ms_since "$t0")"); else lan+=("$(ms_since "$t0")"); fi
    kill -TERM "$GUEST_PID" "$HOST_PID"
    for pid in "$GUEST_PID" "$HOST_PID"; do GAME_PID=$pid; wait_exit 10; done
  done
done
read -r imed ilo ihi <<<"$(stats "${internet[@]}")"
read -r lmed llo lhi <<<"$(stats "${lan[@]}")"
printf '  the join, from the guest'"'"'s start to the match on the host'"'"'s screen (the guest'"'"'s start-up in):\n'
printf '    from another home, through two routers: %7.1f ms  [%.1f - %.1f]\n' "$imed" "$ilo" "$ihi"
printf '    from the host'"'"'s own network:          %7.1f ms  [%.1f - %.1f]\n' "$lmed" "$llo" "$lhi"
echo "goal|the join from another home, of that from the host's network|$(awk -v a="$imed" -v b="$lmed" 'BEGIN { print a / b }')|1.5|times"
