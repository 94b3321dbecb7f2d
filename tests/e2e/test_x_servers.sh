#!/usr/bin/env bash
# The tests' X servers are their own: servers started one after another, each
# while the others still run, answer each at its own display with its own screen
# size, their pids alive; the same display number drawn for two of them (bash's
# RANDOM given the same seed) changes nothing; once stopped, a server is gone
# and the others still answer.
source "$(dirname "$0")/lib.sh"

# own W H PID DISPLAY: the server PID runs and DISPLAY shows a screen of W x H.
own() {
  kill -0 "$3" 2>/dev/null || fail "the server for ${1}x$2 (pid $3) is not running"
  [ "$(DISPLAY=$4 xdpyinfo | sed -n 's/^ *dimensions: *\([0-9]*x[0-9]*\) pixels.*/\1/p')" = "${1}x$2" ] ||
    fail "display $4 is not the ${1}x$2 server's: it shows $(DISPLAY=$4 xdpyinfo | sed -n 's/^ *dimensions: *//p')"
}
sizes=("640 480" "800 600" "1024 768")
pids=() displays=()
for size in "${sizes[@]}"; do
  RANDOM=27  # the same number, were one drawn at random
  start_xvfb $size
  pids+=("$XVFB_PID") displays+=("$DISPLAY")
done
for i in 0 1 2; do own ${sizes[i]} "${pids[i]}" "${displays[i]}"; done
[ "$(printf '%s\n' "${displays[@]}" | sort -u | wc -l)" = 3 ] || fail "two servers share a display: ${displays[*]}"
echo "ok: three servers, three displays of their own (${displays[*]})"

stop_xvfb "${pids[1]}"
! kill -0 "${pids[1]}" 2>/dev/null || fail "the stopped server still runs"
own ${sizes[0]} "${pids[0]}" "${displays[0]}"
own ${sizes[2]} "${pids[2]}" "${displays[2]}"
echo PASS
