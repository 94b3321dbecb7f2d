#!/usr/bin/env bash
# The settings survive a restart of the real program: the exit row and a close
# request each write Config.ini with what the options screen was given, and
# the next start shows it: the picture size, the volume bar's end and the
# panning value; the volume, never shown, comes back in the next save.
source "$(dirname "$0")/lib.sh"
source "$E2E_DIR/options_lib.sh"

start_xvfb 800 600
prepare_folder

# AT START THE OPTIONS SHOW | CLICKS ON THE OPTIONS SCREEN (picture) | CLOSED BY | CONFIG.INI THEN
runs=(
  "640 450 on  | 5,210 500,230 5,250 | exit row      | 1 -1250 500 0"
  "800 500 off | 5,210 380,230 5,250 | close request | 0 -4250 380 1"
  "640 380 on  |                     | close request | 0 -4250 380 1"
)
for run in "${runs[@]}"; do
  IFS='|' read -r shown clicks close written <<<"$run"
  shown=$(echo $shown) close=$(echo $close)
  read -r picture _ <<<"$shown"
  [ "$picture" = 640 ] && set_picture 640 480 || set_picture 800 600
  before=$(cat "$GAME_DIR/Config.ini" 2>/dev/null || true)

  start_game
  wait_for_window
  click_picture 5 230   # options
  options_shot "$WORK/o.xwd" || fail "run '$run': no options screen"
  state=$(options_state "$WORK/o.xwd")
  [ "$state" = "$shown" ] || fail "run '$run': the options screen shows '$state' at start"
  for click in $clicks; do
    click_picture ${click/,/ }
    options_shot "$WORK/o.xwd" || fail "run '$run': no options screen after the click at $click"
  done
  [ "$(cat "$GAME_DIR/Config.ini" 2>/dev/null || true)" = "$before" ] || fail "run '$run': Config.ini written before closing"

  case $close in
    "exit row") click_picture 5 290; click_picture 5 250; end_game "run '$run'" "the exit row" ;;  # back, then the exit row
    "close request") end_game "run '$run'" ;;
  esac
  read -r resolution volume v_right sound3d <<<"$written"
  expected=$(printf '[options]\r\nresolution=%s\r\nvolume=%s\r\nv_right=%s\r\n3d_sound=%s\r\n_' \
    "$resolution" "$volume" "$v_right" "$sound3d")
  [ "$(cat "$GAME_DIR/Config.ini"; echo _)" = "$expected" ] ||
    fail "run '$run': Config.ini after the $close: $(od -c "$GAME_DIR/Config.ini" | sed -n 1,5p)"
done
echo PASS
