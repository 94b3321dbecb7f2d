#!/usr/bin/env bash
# The options screen in the real program, on an 800x600 screen: the resolution
# row switches the picture between 640x480 (shown at 1.25) and 800x600 (shown
# 1:1); the panning row switches its value with a knock, from one side only
# when it is switched on; a click on the volume bar moves the bar's end and
# sounds the knock at the new volume, a click beside it does nothing; the inert
# row does nothing; the back row saves nothing, Escape saves the settings.
source "$(dirname "$0")/lib.sh"
source "$E2E_DIR/options_lib.sh"

start_xvfb 800 600
prepare_folder
mix="$WORK/mix.raw"
SDL_AUDIODRIVER=disk start_game SDL_DISKAUDIOFILE="$mix" SDL_DISKAUDIODELAY=10
wait_for_window
[ ! -e "$GAME_DIR/Config.ini" ] || fail "Config.ini exists before any save"

click_picture 5 230   # options (no Config.ini: 640x480 at 1.25)
options_shot "$WORK/o.xwd" || fail "no options screen after the options row"
[ "$(options_state "$WORK/o.xwd")" = "640 450 on" ] ||
  fail "the options screen shows '$(options_state "$WORK/o.xwd")', not the defaults '640 450 on'"

# One knock takes 0.7 s of sound: after a click, wait until 0.8 s of the mix
# is written, then take the peak of each channel since the click.
KNOCK_BYTES=$((22050 * 4 * 8 / 10))
# CLICK (picture) | THEN SHOWN: PICTURE BAR PANNING | SOUND
steps=(
  "5 210    | 800 450 on  | none"    # resolution: 800x600
  "5 210    | 640 450 on  | none"    # and back
  "5 210    | 800 450 on  | none"
  "5 250    | 800 450 off | both"    # panning off: the knock with the pan it holds, centred
  "5 250    | 800 450 on  | one"     # panning on: the knock from one side only
  "5 250    | 800 450 off | both"
  "550 230  | 800 550 off | full"    # the bar's right end: full volume
  "349 230  | 800 550 off | none"    # beside the bar: nothing
  "400 230  | 800 400 off | quiet"   # -37.5 dB
  "5 270    | 800 400 off | none"    # the inert row
)
full_peak=""
for step in "${steps[@]}"; do
  IFS='|' read -r click shown sound <<<"$step"
  read -r x y <<<"$click"
  shown=$(echo $shown) sound=$(echo $sound)
  offset=$(mix_size "$mix")
  click_picture "$x" "$y"
  # The screen that the click gives, once the game has drawn it.
  state=""
  wait_until 10 eval 'options_shot "$WORK/o.xwd" && state=$(options_state "$WORK/o.xwd") && [ "$state" = "$shown" ]' ||
    fail "click at $x,$y: the options screen shows '${state:-no options screen}', not '$shown' (10 s after the click)"
  wait_until 10 test "$(mix_size "$mix")" -ge $((offset + KNOCK_BYTES)) || fail "the sound mix stopped growing"
  read -r left right <<<"$(mix_peaks "$mix" "$offset")"
  loud=$((left > right ? left : right)) soft=$((left < right ? left : right))
  case $sound in
    none) [ "$loud" = 0 ] || fail "click at $x,$y: a sound (peaks $left $right)" ;;
    both) [ "$soft" -gt 3000 ] || fail "click at $x,$y: no knock in both channels (peaks $left $right)" ;;
    one) [ "$loud" -gt 3000 ] && [ "$soft" -lt $((loud / 100)) ] ||
      fail "click at $x,$y: not a knock from one side (peaks $left $right)" ;;
    full) [ "$soft" -gt 3000 ] || fail "click at $x,$y: no knock at full volume (peaks $left $right)"
      full_peak=$loud ;;
    quiet) [ "$loud" -gt 0 ] && [ "$loud" -lt $((full_peak / 10)) ] ||
      fail "click at $x,$y: the knock at -37.5 dB peaks at $loud, against $full_peak at full volume" ;;
  esac
done

# Back: the main menu, nothing saved.
click_picture 5 290
wait_until 10 eval 'screenshot "$WORK/menu.xwd"; ! options_state "$WORK/menu.xwd" >/dev/null' ||
  fail "the back row left the options screen shown"
[ ! -e "$GAME_DIR/Config.ini" ] || fail "the back row wrote Config.ini"

# Escape from the options screen: the main menu, and the settings written.
click_picture 5 230
options_shot "$WORK/o.xwd" || fail "no options screen after the options row"
hold Escape 0.2
wait_until 5 test -e "$GAME_DIR/Config.ini" || fail "Escape from the options screen did not write Config.ini"
wait_until 10 eval 'screenshot "$WORK/menu.xwd"; ! options_state "$WORK/menu.xwd" >/dev/null' ||
  fail "Escape left the options screen shown"
expected=$'[options]\r\nresolution=1\r\nvolume=-3750\r\nv_right=400\r\n3d_sound=0\r\n'
# (The file may be seen while it is being written: its whole text, 5 s at most.)
wait_until 5 eval 'cmp -s <(printf "%s" "$expected") "$GAME_DIR/Config.ini"' ||
  fail "Config.ini after Escape: $(od -c "$GAME_DIR/Config.ini" | sed -n 1,5p)"

end_game
echo PASS
