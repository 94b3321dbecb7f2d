#!/usr/bin/env bash
# Start-ups that fail on the wallpaper, in the real program without a display
# (SDL_VIDEODRIVER=dummy: no dialog can be shown, so the message goes to
# standard error alone and the program ends): the exact message, a failed exit
# status, and the folder left exactly as it was (no Config.ini, an old
# wallpaper.bmp untouched, nothing half-written).
#
# The cases that need a file or folder the program may not read or write run
# it as an unprivileged user: as the user 65534 when the tests run as root
# (root may read and write anything), else as the user running them.
source "$(dirname "$0")/lib.sh"

NOBODY=65534
if [ "$(id -u)" = 0 ]; then
  chmod 755 "$WORK"   # for the unprivileged user
  as_nobody=(setpriv --reuid=$NOBODY --regid=$NOBODY --clear-groups)
  give_to_nobody() { chown -R "$NOBODY:$NOBODY" "$CASE_DIR"; }
else
  as_nobody=()
  give_to_nobody() { :; }
fi
# The folders made read-only must be writable again to be removed.
trap 'chmod -R u+rwX "$WORK" 2>/dev/null || true; cleanup' EXIT

# prepare_case NAME: a folder with the program, a good wallpaper and the
# wallpaper.bmp of an earlier start; CASE_DIR names it.
prepare_case() {
  CASE_DIR="$WORK/$1"
  mkdir -p "$CASE_DIR"
  cp "$GAME_BINARY" "$CASE_DIR/brastelon"
  make_wallpaper "$CASE_DIR/wallpaper.jpg" 64 48 200 40 40
  printf 'BM an earlier wallpaper\n' >"$CASE_DIR/wallpaper.bmp"
}

# What each case does to its folder, and who runs the program.
case_missing_jpg() { rm "$CASE_DIR/wallpaper.jpg"; }
case_unreadable_jpg() { give_to_nobody; chmod 000 "$CASE_DIR/wallpaper.jpg"; }
case_text_jpg() { printf 'This is not a picture.\n' >"$CASE_DIR/wallpaper.jpg"; }
case_empty_jpg() { : >"$CASE_DIR/wallpaper.jpg"; }
case_readonly_bmp() { give_to_nobody; chmod 444 "$CASE_DIR/wallpaper.bmp"; }
case_readonly_folder() { rm "$CASE_DIR/wallpaper.bmp"; chmod 555 "$CASE_DIR"; }

# NAME              RUN AS  MESSAGE ON STANDARD ERROR (%F is the folder)
cases=(
  "missing_jpg      root    brastelon: Cannot open file %F/wallpaper.jpg. (No such file or directory)"
  "unreadable_jpg   nobody  brastelon: Cannot open file %F/wallpaper.jpg. (Permission denied)"
  "text_jpg         root    brastelon: JPEG error #53."
  "empty_jpg        root    brastelon: JPEG error #42."
  "readonly_bmp     nobody  brastelon: Cannot create file %F/wallpaper.bmp. (Permission denied)"
  "readonly_folder  nobody  brastelon: Cannot create file %F/wallpaper.bmp. (Permission denied)"
)

# listing DIR: every file with its mode, owner, size and contents' digest.
listing() {
  (cd "$1" && find . -printf '%p %m %u %s\n' | sort && find . -type f -readable -exec md5sum {} + | sort) 2>&1
}

for c in "${cases[@]}"; do
  read -r name user message <<<"$c"
  prepare_case "$name"
  "case_$name"
  message=${message//%F/$CASE_DIR}
  before=$(listing "$CASE_DIR")
  runner=()
  [ "$user" = nobody ] && runner=("${as_nobody[@]}")
  status=0
  env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 20 "${runner[@]}" "$CASE_DIR/brastelon" \
    >"$WORK/stdout" 2>"$WORK/stderr" || status=$?
  [ "$status" != 124 ] || fail "$name: the program went on running"
  [ "$status" != 0 ] || fail "$name: exit status 0"
  [ "$(cat "$WORK/stderr")" = "$message" ] || fail "$name: standard error is not the line '$message'"
  [ "$(listing "$CASE_DIR")" = "$before" ] || fail "$name: the folder changed:
$(diff <(echo "$before") <(listing "$CASE_DIR"))"
  echo "ok: $name, exit status $status"
done
echo PASS
