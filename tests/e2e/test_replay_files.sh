#!/usr/bin/env bash
# The files of --replay and --record, in the real program: a replay that cannot be played and a
# recording that cannot go where it is asked for end the start with the error dialog (a start from
# the desktop says why), the same line on standard error and exit status 1, before anything is
# played: the folder is left as it was (no settings written, no wallpaper converted, the file named
# kept). The dialog stays within the smallest screen however long the path it names.
#
# The read-only folder runs the program as an unprivileged user: as the user 65534 when the tests
# run as root (root may write anything), else as the user running them.
source "$(dirname "$0")/lib.sh"

NOBODY=65534
if [ "$(id -u)" = 0 ]; then
  chmod 755 "$WORK"  # for the unprivileged user
  as_nobody=(setpriv --reuid=$NOBODY --regid=$NOBODY --clear-groups)
else
  as_nobody=()
fi
trap 'chmod -R u+rwX "$WORK" 2>/dev/null || true; cleanup' EXIT

prepare_folder
printf '[options]\r\nresolution=1\r\n' >"$GAME_DIR/Config.ini"
printf 'BRASTELON REPLAY\n\005' >"$WORK/damaged.replay"
long=$(printf 'W%.0s' $(seq 120))
nowhere="$WORK/$long/$long/$long/match.replay"
too_long="$WORK/$(printf 'n%.0s' $(seq 300)).replay"
mkdir -p "$WORK/read-only"
chmod 555 "$WORK/read-only"

# listing DIR: every file with its mode, owner, size and contents' digest.
listing() {
  (cd "$1" && find . -printf '%p %m %u %s\n' | sort && find . -type f -exec md5sum {} + | sort) 2>&1
}

# NAME           ARGUMENT  FILE               MESSAGE ON STANDARD ERROR (after "brastelon: ")
cases=(
  "missing       --replay  $WORK/none.replay  The replay $WORK/none.replay cannot be played: there is no such file."
  "foreign       --replay  $GAME_DIR/wallpaper.jpg  The replay $GAME_DIR/wallpaper.jpg cannot be played: it is not a replay of this game."
  "damaged       --replay  $WORK/damaged.replay  The replay $WORK/damaged.replay cannot be played: it is damaged (cut short in its header)"
  "wallpaper     --record  $GAME_DIR/wallpaper.jpg  The replay cannot be written to $GAME_DIR/wallpaper.jpg: what is there is not a replay of this game, so it is kept."
  "settings      --record  $GAME_DIR/Config.ini  The replay cannot be written to $GAME_DIR/Config.ini: what is there is not a replay of this game, so it is kept."
  "nowhere       --record  $nowhere  The replay cannot be written to $nowhere: no file can be made there. (No such file or directory)"
  "too_long      --record  $too_long  The replay cannot be written to $too_long: no file can be made there. (File name too long)"
  "read_only     --record  $WORK/read-only/match.replay  The replay cannot be written to $WORK/read-only/match.replay: no file can be made there. (Permission denied)"
)

# run_case NAME ARGUMENT FILE MESSAGE: the start refused with MESSAGE; DIALOG_WIDTH is the width of
# the dialog it showed, where a display was given.
run_case() {
  local name=$1 option=$2 file=$3 message=$4 before runner=()
  [ "$name" = read_only ] && runner=("${as_nobody[@]}")
  before=$(listing "$GAME_DIR")
  "${runner[@]}" env SDL_AUDIODRIVER=dummy "$GAME_DIR/brastelon" "$option" "$file" >"$WORK/stdout" 2>"$WORK/stderr" &
  GAME_PID=$!
  DIALOG_WIDTH=""
  if [ "${SDL_VIDEODRIVER:-}" != dummy ]; then
    local dialog=""
    for _ in $(seq 100); do
      dialog=$(xwininfo -root -tree | awk '$2 == "\"brastelon\":" && $3 == "()" { print $1; exit }')
      [ -n "$dialog" ] && break
      kill -0 "$GAME_PID" 2>/dev/null || break
      sleep 0.1
    done
    [ -n "$dialog" ] || fail "$name: no dialog within 10 s"
    DIALOG_WIDTH=$(xwininfo -id "$dialog" | awk '/Width:/ { print $2 }')
    kill -TERM "$GAME_PID"  # the dialog ends with a close request
  fi
  wait_exit 10
  [ "$EXIT_STATUS" = 1 ] || fail "$name: exit status $EXIT_STATUS, not 1"
  [ "$(cat "$WORK/stderr")" = "brastelon: $message" ] || fail "$name: standard error is not the line 'brastelon: $message'"
  [ ! -s "$WORK/stdout" ] || fail "$name: standard output: $(cat "$WORK/stdout")"
  [ "$(listing "$GAME_DIR")" = "$before" ] || fail "$name: the folder changed (the game started?):
$(diff <(echo "$before") <(listing "$GAME_DIR"))"
}

# Without a display: standard error alone, every case.
for c in "${cases[@]}"; do
  read -r name option file message <<<"$c"
  SDL_VIDEODRIVER=dummy run_case "$name" "$option" "$file" "$message"
  echo "ok: $name, without a display: status 1, the reason on standard error, the folder as it was"
done

# With one: the dialog, on the smallest screen, within it.
start_xvfb 640 480 24
for c in "${cases[@]}"; do
  read -r name option file message <<<"$c"
  [ "$name" = read_only ] && [ "$(id -u)" = 0 ] && continue  # the unprivileged user may not reach this X server
  run_case "$name" "$option" "$file" "$message"
  [ "$DIALOG_WIDTH" -le "$SCREEN_W" ] || fail "$name: the dialog is $DIALOG_WIDTH pixels wide, on a screen of $SCREEN_W"
  echo "ok: $name, with a display: the dialog ($DIALOG_WIDTH pixels wide), status 1, the folder as it was"
done
echo PASS
