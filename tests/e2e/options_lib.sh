# What the options screen shows, read from a screenshot at any picture size;
# sourced after lib.sh by the tests of the options screen and the settings.
#
# The volume bar's frame runs round (348, 221)-(552, 239) of the picture, the
# bar itself fills X 350 to v_right - 1 and Y 223 to 236, both in white; the
# panning value is the lettering "on" or "off" at (350, 240) in orange.

ORANGE=0xFC00 WHITE=0xFFFF

# options_state FILE: "PICTURE BAR PANNING": 640 or 800 by the size at which the
# bar's frame is drawn, the bar's right end in picture pixels, on or off; fails
# when no frame is shown.
options_state() {
  local file=$1 w h box want
  for size in "640 480" "800 600"; do
    read -r w h <<<"$size"
    set_picture "$w" "$h"
    read -r -a box <<<"$(probe find "$file" $(screen_box 330 210 570 250) is $WHITE)"
    [ "${box[0]}" != none ] || continue
    read -r -a want <<<"$(screen_box 348 221 552 239)"
    near "${box[*]:0:4}" "${want[*]}" || continue
    echo "$w $(bar_right "$file") $(panning "$file")"
    return 0
  done
  return 1
}

# near "A B C D" "E F G H": each number within one pixel of its partner.
near() {
  local a=($1) b=($2) i
  for i in 0 1 2 3; do
    [ $((a[i] - b[i])) -ge -1 ] && [ $((a[i] - b[i])) -le 1 ] || return 1
  done
}

# bar_right FILE: the bar's right end in picture pixels, from the white run
# along its middle row (the picture size set as the frame showed it).
bar_right() {
  local x y run
  read -r x y <<<"$(to_screen 350 230)"
  run=$(probe run "$1" "$x" "$y")
  awk -v sw="$SCREEN_W" -v pw="$PICTURE_W" -v x="$x" -v run="$run" 'BEGIN {
    s = sw / pw; printf "%d\n", int((x + run) / s + 0.5) }'
}

# panning FILE: on or off, by the width of the orange lettering at (350, 240).
panning() {
  local box
  read -r -a box <<<"$(probe find "$1" $(screen_box 350 240 470 265) is $ORANGE)"
  [ "${box[0]}" != none ] || { echo none; return; }
  awk -v sw="$SCREEN_W" -v pw="$PICTURE_W" -v w=$((box[2] - box[0])) 'BEGIN {
    print (w / (sw / pw) < 90 ? "on" : "off") }'
}

# options_shot FILE: a screenshot of the options screen with the pointer out
# of the way, once the screen shows the bar (a new display shows its first
# frame black).
options_shot() {
  point_picture 620 470
  local _
  for _ in $(seq 30); do
    sleep 0.1
    screenshot "$1"
    options_state "$1" >/dev/null && return 0
  done
  return 1
}
