#!/usr/bin/env bash
# How the real program ends when it is told to from outside its window: each close signal saves
# the settings and ends with status 0; a close whose save fails ends with status 1; the display
# going away saves, then ends with status 1; a close request while an error dialog shows ends the
# program at once, dialog and all; and a program that cannot find its own folder does not start.
source "$(dirname "$0")/lib.sh"

NOBODY=65534
if [ "$(id -u)" = 0 ]; then
  chmod 755 "$WORK"   # for the unprivileged user
  as_nobody=(setpriv --reuid=$NOBODY --regid=$NOBODY --clear-groups)
else
  as_nobody=()
fi

# fresh_folder: the program and a small wallpaper in a folder of its own, for the unprivileged
# user too.
fresh_folder() {
  rm -rf "$WORK/game"
  prepare_folder
  make_wallpaper "$GAME_DIR/wallpaper.jpg" 8 8
  [ "$(id -u)" = 0 ] && chown -R "$NOBODY:$NOBODY" "$GAME_DIR"
  return 0
}
# dialog_shown: the error dialog is up (SDL shows it from a child process of the game).
dialog_shown() { pgrep -P "$GAME_PID" >/dev/null; }

start_xvfb 640 480

# --- each close signal saves and ends -----------------------------------------
# (A program started in the background by a script ignores SIGINT from the start; a player's
# terminal or desktop starts it with SIGINT as it comes.)
for signal in TERM INT HUP; do
  fresh_folder
  python3 -c 'import os, signal, sys; signal.signal(signal.SIGINT, signal.SIG_DFL); os.execvp(sys.argv[1], sys.argv[1:])' \
    env SDL_AUDIODRIVER=dummy "$GAME_DIR/brastelon" >"$WORK/stdout" 2>"$WORK/stderr" &
  GAME_PID=$!
  wait_for_window
  kill -"$signal" "$GAME_PID"
  wait_exit 10
  [ "$EXIT_STATUS" = 0 ] || fail "SIG$signal: exit status $EXIT_STATUS"
  [ "$(ini_value "$GAME_DIR/Config.ini" v_right)" = 450 ] || fail "SIG$signal: the settings were not saved"
  no_messages || fail "SIG$signal: messages on standard error"
  echo "ok: SIG$signal saves and ends with status 0"
done

# --- a close whose save fails ---------------------------------------------------
fresh_folder
printf '[options]\r\nresolution=0\r\n' >"$GAME_DIR/Config.ini"
[ "$(id -u)" = 0 ] && chown "$NOBODY:$NOBODY" "$GAME_DIR/Config.ini"
chmod 444 "$GAME_DIR/Config.ini"
start_game "${as_nobody[@]}"
wait_for_window
kill -TERM "$GAME_PID"
wait_until 20 dialog_shown || fail "no dialog for the failed save"
# The player dismisses the dialog: the window named Brastelon of no class (the game's has one).
# dialog_window: the window, once it is on the screen.
dialog_window() {
  dialog=$(xwininfo -root -tree | awk '!found && $2 == "\"Brastelon\":" && $3 == "()" { print $1; found = 1 }')
  [ -n "$dialog" ] && [[ $(xwininfo -id "$((dialog))" 2>/dev/null) == *IsViewable* ]]
}
wait_until 20 dialog_window || fail "no dialog window on the screen"
xdotool key --window "$((dialog))" Return
wait_exit 10
[ "$EXIT_STATUS" = 1 ] || fail "a close whose save failed ended with status $EXIT_STATUS"
[ "$(cat "$WORK/stderr")" = "Brastelon: Unable to write to $GAME_DIR/Config.ini. (Permission denied)" ] || fail "not the save's message"
echo "ok: a close whose save failed ends with status 1"

# --- a close request while an error dialog shows ------------------------------
# At start (no wallpaper.jpg), and in the game (Escape from the options with settings that
# cannot be written, then a close whose save fails too: no second dialog).
fresh_folder
rm "$GAME_DIR/wallpaper.jpg"
start_game
wait_until 20 dialog_shown || fail "no dialog for the failed start"
kill -TERM "$GAME_PID"
wait_exit 5
[ "$EXIT_STATUS" = 1 ] || fail "the failed start ended with status $EXIT_STATUS"
[ "$(cat "$WORK/stderr")" = "brastelon: Cannot open file $GAME_DIR/wallpaper.jpg. (No such file or directory)" ] || fail "not the start's message"
echo "ok: a close request during the failed start's dialog ends the program"

fresh_folder
printf '[options]\r\nresolution=0\r\n' >"$GAME_DIR/Config.ini"
[ "$(id -u)" = 0 ] && chown "$NOBODY:$NOBODY" "$GAME_DIR/Config.ini"
chmod 444 "$GAME_DIR/Config.ini"
start_game "${as_nobody[@]}"
wait_for_window
click_picture 5 230   # row 3: the options
hold Escape 0.2   # saving fails: the dialog
wait_until 20 dialog_shown || fail "no dialog for the failed save on Escape"
kill -TERM "$GAME_PID"
wait_exit 5
[ "$EXIT_STATUS" = 1 ] || fail "a close during the dialog ended with status $EXIT_STATUS"
[ "$(grep -c 'Unable to write to' "$WORK/stderr")" = 2 ] || fail "not the two saves' messages"
echo "ok: a close request during a dialog in the game ends the program"

# --- the display goes away --------------------------------------------------------
fresh_folder
start_game
wait_for_window
stop_xvfb
wait_exit 10
[ "$EXIT_STATUS" = 1 ] || fail "exit status $EXIT_STATUS when the display went away"
[ "$(ini_value "$GAME_DIR/Config.ini" v_right)" = 450 ] || fail "the settings were not saved when the display went away"
[ "$(cat "$WORK/stderr")" = "Brastelon: The connection to the display was lost." ] || fail "not the display's message"
echo "ok: the display going away saves and ends with status 1"

# --- the program's own folder cannot be found -------------------------------------
# In a world without /proc the program cannot tell where its file lies; started from a folder
# with a wallpaper, it neither reads nor writes anything there.
fresh_folder
cd "$GAME_DIR"
hidden=(unshare --mount --propagation private)
"${hidden[@]}" true 2>/dev/null || hidden=(unshare --user --map-root-user --mount --propagation private)
"${hidden[@]}" true 2>/dev/null || skip "no mount namespace of its own here"
# AddressSanitizer itself needs /proc (to know where the stack lies).
if grep -q libasan <<<"$(ldd "$GAME_BINARY")"; then
  echo "skipped: a program without /proc, under AddressSanitizer"
  echo PASS
  exit 0
fi
before=$(ls -la "$GAME_DIR")
status=0
"${hidden[@]}" sh -c 'mount -t tmpfs none /proc && exec env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ./brastelon' \
  >"$WORK/stdout" 2>"$WORK/stderr" || status=$?
[ "$status" = 1 ] || fail "exit status $status without its own folder"
[ "$(cat "$WORK/stderr")" = "brastelon: Cannot find the folder of the program file (/proc/self/exe cannot be read)" ] ||
  fail "not the folder's message"
[ "$(ls -la "$GAME_DIR")" = "$before" ] || fail "the working directory changed"
echo "ok: a program that cannot find its folder does not start"
echo PASS
