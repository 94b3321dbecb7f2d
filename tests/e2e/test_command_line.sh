#!/usr/bin/env bash
# The real program's command line, without a display (SDL_VIDEODRIVER=dummy: a game that started
# would run there): a line it does not understand ends at once with status 2, the reason and the
# usage on standard error, nothing on standard output and no file made; --help and --version
# answer on standard output.
source "$(dirname "$0")/lib.sh"
prepare_folder

# run ARGS...: the program with ARGS; sets STATUS, OUT and ERR.
run() {
  STATUS=0
  SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 10 "$GAME_DIR/brastelon" "$@" >"$WORK/out" 2>"$WORK/err" ||
    STATUS=$?
  OUT=$(cat "$WORK/out") ERR=$(cat "$WORK/err")
}
usage_first=$(head -n 1 <<<"$(SDL_VIDEODRIVER=dummy "$GAME_DIR/brastelon" --help)")
[[ "$usage_first" == "Usage: brastelon "* ]] || fail "--help does not start with the usage: $usage_first"

# refused ARGS... -- REASON: the line ends with status 2, REASON and the usage.
refused() {
  local args=() reason
  while [ "$1" != -- ]; do args+=("$1"); shift; done
  reason=$2
  run "${args[@]}"
  [ "$STATUS" = 2 ] || fail "brastelon ${args[*]}: exit status $STATUS, not 2 (stderr: $ERR)"
  [ -z "$OUT" ] || fail "brastelon ${args[*]} wrote on standard output: $OUT"
  [ "$(head -n 1 <<<"$ERR")" = "Brastelon: $reason." ] || fail "brastelon ${args[*]} said: $(head -n 1 <<<"$ERR")"
  [ "$(sed -n 2p <<<"$ERR")" = "$usage_first" ] || fail "brastelon ${args[*]}: no usage after the reason: $ERR"
  for option in --window --host --join --record --replay --help --version; do
    grep -qe "$option" <<<"$ERR" || fail "brastelon ${args[*]}: the usage does not name $option"
  done
}
refused --fullscreen -- "unknown option '--fullscreen'"
refused extra -- "unexpected argument 'extra'"
refused --window --bogus -- "unknown option '--bogus'"
refused --host 70000 -- "the port of --host must be a number from 1 to 65535, not '70000'"
refused --join example.org -- "--join needs the match code after the host: --join HOST[:PORT] CODE"
refused --join 127.0.0.1:5000 K7 -- "the match code of --join is the nine letters and digits the host shows, like KX4-9PQ-M2T, not 'K7'"
[ "$(ls -A "$GAME_DIR" | sort | tr '\n' ' ')" = "brastelon wallpaper.jpg " ] ||
  fail "a refused line left files: $(ls -A "$GAME_DIR")"
echo "ok: lines not understood end with status 2 and the usage"

# A replay that cannot be played ends like a failed start, its line ending as every message does.
run --replay "$WORK/no such recording"
[ "$STATUS" = 1 ] || fail "brastelon --replay of a missing file: exit status $STATUS, not 1"
[ "$ERR" = "brastelon: The replay $WORK/no such recording cannot be played: there is no such file." ] ||
  fail "brastelon --replay of a missing file said: $ERR"
echo "ok: a replay that cannot be played says why and ends with status 1"

run --window --help
[ "$STATUS" = 0 ] && [ -z "$ERR" ] || fail "brastelon --window --help: status $STATUS, stderr $ERR"
for text in "$usage_first" --replay "The files of this copy:" "$GAME_DIR/Config.ini"; do
  grep -qF -e "$text" <<<"$OUT" || fail "--help does not say $text: $OUT"
done
run --bogus --version
[ "$STATUS" = 0 ] && [[ "$OUT" =~ ^Brastelon\ [0-9.]+$ ]] || fail "brastelon --bogus --version: status $STATUS, $OUT"
echo "ok: --help and --version answer whatever else is on the line"

# The host's join line names the program as a shell finds it: "brastelon" where the PATH gives this
# very copy, otherwise the copy's own path (a copy built in a checkout is on no PATH).
port=$(free_udp_port)
# join_line FOLDER PATH PROGRAM: the first line a host started from FOLDER as PROGRAM prints.
join_line() {
  rm -f "$WORK/out" "$WORK/stderr"  # the last case's line is no sign of this one's
  (cd "$1" && exec env PATH="$2" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$3" --host "$port" >"$WORK/out" 2>"$WORK/stderr") &
  GAME_PID=$!
  wait_until 10 grep -qs -- --join "$WORK/out" || fail "$3 --host printed no join line: $(cat "$WORK/out" "$WORK/stderr")"
  # The line comes before the game listens for close requests: a SIGTERM then would end it unsaved.
  wait_until 10 listens_for_close_requests || fail "$3 --host did not come to take SIGTERM as a close request within 10 s"
  end_game "$3 --host"
  sed -n 1p "$WORK/out"
}
other="$WORK/installed"
mkdir -p "$other"
printf '#!/bin/sh\n' >"$other/brastelon"
chmod 755 "$other/brastelon"
for case in "$GAME_DIR|$PATH|./brastelon|$GAME_DIR/brastelon" "$WORK|$other:$PATH|game/brastelon|$GAME_DIR/brastelon" \
  "$WORK|$GAME_DIR:$other:$PATH|brastelon|brastelon" "$WORK|$other:$GAME_DIR:$PATH|game/brastelon|$GAME_DIR/brastelon"; do
  IFS='|' read -r folder path program named <<<"$case"
  line=$(join_line "$folder" "$path" "$program")
  [[ "$line" =~ ^"$named --join "[0-9.]+:$port\ [2-9A-HJ-NP-Z]{3}-[2-9A-HJ-NP-Z]{3}-[2-9A-HJ-NP-Z]{3}$ ]] ||
    fail "$program --host from $folder with PATH=$path printed '$line', not '$named --join ...'"
done
echo "ok: the join line names the program as a shell finds it from any folder"
