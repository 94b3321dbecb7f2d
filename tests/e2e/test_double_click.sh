#!/usr/bin/env bash
# A double click is one click: a quick double click on the options row of the
# main menu opens the options screen and leaves the volume bar alone, though
# the options row lies where the options screen has its volume bar. A third
# quick press is a click again, and sets the volume; two quick clicks 3 pixels
# apart are two clicks.
source "$(dirname "$0")/lib.sh"
source "$E2E_DIR/options_lib.sh"

start_xvfb 640 480
prepare_folder
start_game
wait_for_window

# PRESSES (xdotool commands at the options row, X 400 Y 230) | THEN SHOWN: PICTURE BAR PANNING
cases=(
  "click --repeat 2 --delay 100 1                      | 640 450 on"   # options only
  "click --repeat 3 --delay 100 1                      | 640 400 on"   # options, then the bar to 400
  "click 1 sleep 0.1 mousemove 403 230 sleep 0.1 click 1 | 640 403 on"   # 3 pixels apart: two clicks
)
for c in "${cases[@]}"; do
  IFS='|' read -r presses shown <<<"$c"
  presses=$(echo $presses) shown=$(echo $shown)
  xdotool mousemove 400 230 sleep 0.2 $presses
  options_shot "$WORK/o.xwd" || fail "'$presses': no options screen"
  state=$(options_state "$WORK/o.xwd")
  [ "$state" = "$shown" ] || fail "'$presses' on the options row: the options screen shows '$state', not '$shown'"
  sleep 0.6                # beyond the double-click time
  click_picture 5 290      # back
  sleep 0.6
done

end_game
echo PASS
