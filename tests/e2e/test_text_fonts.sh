#!/usr/bin/env bash
# Text is drawn, and drawn alike, whatever faces the system offers: the scores of a match look
# the same with the system's own fonts, with only faces of other metrics than Arial's, and with
# no fonts at all (the game then draws with the face built into it).
source "$(dirname "$0")/lib.sh"

start_xvfb 640 480
prepare_folder
make_wallpaper "$GAME_DIR/wallpaper.jpg" 8 8

# fontconfig setups of their own: no font folder at all, and one face that is none of Arial,
# Liberation Sans or Arimo.
mkdir -p "$WORK/no-fonts" "$WORK/other-fonts" "$WORK/font-cache"
other=$(fc-list : file family | sort | awk -F: 'tolower($2) !~ /liberation|arimo|arial/ && $1 ~ /[.](ttf|otf)$/ { print $1 }' | sed -n 1p)
[ -n "$other" ] || fail "no font of other metrics on this machine to offer instead"
ln -s "$other" "$WORK/other-fonts/"
fonts_conf() {
  printf '<?xml version="1.0"?>\n<!DOCTYPE fontconfig SYSTEM "fonts.dtd">\n<fontconfig><dir>%s</dir><cachedir>%s</cachedir></fontconfig>\n' \
    "$1" "$WORK/font-cache" >"$2"
}
fonts_conf "$WORK/no-fonts" "$WORK/none.conf"
fonts_conf "$WORK/other-fonts" "$WORK/other.conf"

# Which font file the game opens, as its open files show it (SDL_ttf reads a font through a file
# it keeps open):
# where nothing fits, the program's own face, its built-in copy (no file) or, in a build without
# that copy, fonts-liberation2's file; with the system's fonts, fontconfig's face for Arial where
# that is fonts-liberation2's (else that setup's file is not foretold here).
liberation2=/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf
if LC_ALL=C grep -aq 'Liberation is a trademark of Red Hat' "$GAME_DIR/brastelon"; then own=-; else own=$liberation2; fi
system_file=$(fc-match -f '%{file}' arial)
[ "$system_file" = "$liberation2" ] || system_file="?"
opened_face() {
  local fd files=()
  for fd in "/proc/$GAME_PID/fd/"*; do
    fd=$(readlink "$fd" || true)
    [[ "$fd" != *.[ot]tf ]] || files+=("$fd")
  done
  ((${#files[@]})) || files=(-)
  printf '%s\n' "${files[@]}" | sort -u | paste -sd ' '
}

# SETUP  FONTCONFIG_FILE          THE FILE OPENED
setups=(
  "system  -                        $system_file"
  "other   $WORK/other.conf         $own"
  "none    $WORK/none.conf          $own"
)
# The scores of a two-player match, where nothing moves: "0" at each top corner.
left_score=(10 10 40 40) right_score=(590 10 606 40)
digests=()
for s in "${setups[@]}"; do
  read -r name conf face <<<"$s"
  if [ "$conf" = - ]; then start_game; else start_game FONTCONFIG_FILE="$conf"; fi
  wait_for_window
  click_at 5 210   # row 2: two players
  wait_until 10 match_at_rest || fail "$name: no match's picture at rest"
  cp "$WORK/rest2.xwd" "$WORK/$name.xwd"
  opened=$(opened_face)
  [ "$face" = "?" ] || [ "$opened" = "$face" ] || fail "$name: the game opened the face '$opened', not '$face'"
  end_game "$name"
  for box in "${left_score[*]}" "${right_score[*]}"; do
    [ "$(probe count "$WORK/$name.xwd" 0xFFFF $box)" -gt 20 ] || fail "$name: no score drawn in white at ($box)"
  done
  digests+=("$(probe digest "$WORK/$name.xwd" "${left_score[@]}") $(probe digest "$WORK/$name.xwd" "${right_score[@]}")")
  echo "ok: $name, ${digests[-1]}, face $opened"
done
# Only where the system's face is the one built into the game are all three the same.
[ "${digests[1]}" = "${digests[2]}" ] || fail "the scores differ between faces of other metrics and no fonts"
system_face=$(fc-match -f '%{file}' arial)
if [ "$system_face" = /usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf ]; then
  [ "${digests[0]}" = "${digests[1]}" ] || fail "the built-in face draws other scores than the system's Liberation Sans"
fi
echo PASS
