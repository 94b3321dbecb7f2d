#!/usr/bin/env bash
# A write that fails is an error of that write, never the end of the game: a standard error whose
# reader has gone (a start that fails, a close whose save fails) and a wallpaper.bmp beyond the
# file-size limit each end the program with status 1 after its message, never by a signal, and
# leave no temporary file beside the old wallpaper.
source "$(dirname "$0")/lib.sh"

# run_with_closed_stderr SECONDS COMMAND...: runs it with standard error a pipe whose reader has
# closed, SIGPIPE as a shell gives it (its default), closed by SIGTERM after SECONDS unless 0;
# prints how it ended ("exit N" or "signal N").
run_with_closed_stderr() {
  python3 - "$@" <<'EOF'
import os, signal, subprocess, sys
r, w = os.pipe()
os.close(r)
p = subprocess.Popen(sys.argv[2:], stdout=subprocess.DEVNULL, stderr=w)
os.close(w)
try:
    code = p.wait(timeout=float(sys.argv[1]) or 30)
except subprocess.TimeoutExpired:
    p.send_signal(signal.SIGTERM)
    code = p.wait(timeout=30)
print("signal %d" % -code if code < 0 else "exit %d" % code)
EOF
}

# --- a start that fails ---------------------------------------------------------
prepare_folder
rm "$GAME_DIR/wallpaper.jpg"
ended=$(run_with_closed_stderr 0 env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$GAME_DIR/brastelon")
[ "$ended" = "exit 1" ] || fail "a failed start with standard error closed: $ended"
echo "ok: a failed start with standard error closed ends with status 1"

# --- a close whose save fails ---------------------------------------------------
rm -rf "$GAME_DIR"
prepare_folder
make_wallpaper "$GAME_DIR/wallpaper.jpg" 8 8
mkdir "$GAME_DIR/Config.ini"  # not writable, even by root
# Closed by SIGTERM once it runs (no display: the message goes to standard error alone).
ended=$(run_with_closed_stderr 2 env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$GAME_DIR/brastelon")
[ "$ended" = "exit 1" ] || fail "a failed save at the close with standard error closed: $ended"
echo "ok: a failed save at the close with standard error closed ends with status 1"

# --- wallpaper.bmp beyond the file-size limit ------------------------------------
rm -rf "$GAME_DIR"
prepare_folder
make_wallpaper "$GAME_DIR/wallpaper.jpg" 64 48  # 9270 bytes of BMP
printf 'BM an earlier wallpaper\n' >"$GAME_DIR/wallpaper.bmp"
before=$(ls -a "$GAME_DIR"; md5sum "$GAME_DIR/wallpaper.bmp")
status=0
env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 20 bash -c 'ulimit -f 4; exec "$0"' "$GAME_DIR/brastelon" \
  >"$WORK/stdout" 2>"$WORK/stderr" || status=$?
[ "$status" = 1 ] || fail "beyond the file-size limit: exit status $status"
[ "$(cat "$WORK/stderr")" = "brastelon: Stream write error. (File too large)" ] ||
  fail "beyond the file-size limit: not the write's message"
[ "$(ls -a "$GAME_DIR"; md5sum "$GAME_DIR/wallpaper.bmp")" = "$before" ] ||
  fail "beyond the file-size limit: the folder changed: $(ls -a "$GAME_DIR")"
echo "ok: beyond the file-size limit the write's message, the old wallpaper and no temporary file"
echo PASS
