#!/usr/bin/env bash
# The Debian package as a player gets it: dpkg -i puts the game on PATH; an
# ordinary user (uid 65534, a home folder of its own, no XDG variables) starts
# it by name in an X server, and the game shows the sample wallpaper from the
# package behind a match, saves its settings on a close request into the
# player's ~/.config/brastelon/ and its converted wallpaper into
# ~/.cache/brastelon/, writing nothing beside the program. A second start reads
# those settings back and shows the player's own wallpaper.jpg instead of the
# sample. The package is purged at the end.
#
# It installs into the system, so it runs as root only (as CI does) and only
# where no brastelon package is installed yet; elsewhere it is skipped.
# The package: the one in $BRASTELON_DEB_DIR (ctest makes it with packaging/build-deb
# from the source under test), else one made here with packaging/build-deb.
#
# BRASTELON_INSTALLED=1 (autopkgtest, debian/tests): the package is installed already
# and stays; the same checks on it, as root too.
source "$(dirname "$0")/lib.sh"
source "$E2E_DIR/options_lib.sh"

SKIPPED=77
if [ "$(id -u)" != 0 ]; then
  echo "SKIP: installing a package needs root (CI runs this test as root)"
  exit $SKIPPED
fi
# One such test at a time on the machine, whichever checkout runs it (autopkgtest's run of it
# holds the machine already).
if [ "${BRASTELON_INSTALLED:-}" != 1 ]; then
  exec 9>/tmp/brastelon-package-test.lock
  flock -w 600 9 || { echo "FAIL: another run of this test held the machine for ten minutes" >&2; exit 1; }
fi
# present: some state of a brastelon package other than "not installed" is known to dpkg.
present() { [[ "$(dpkg-query -W -f='${db:Status-Abbrev}' brastelon 2>/dev/null)" =~ ^.[^n] ]]; }
if [ "${BRASTELON_INSTALLED:-}" = 1 ]; then
  present || fail "BRASTELON_INSTALLED=1, but no brastelon package is installed"
elif present; then
  echo "SKIP: a brastelon package is on this machine already ($(dpkg-query -W -f='${Version} ${db:Status-Abbrev}' brastelon)); it is left alone"
  exit $SKIPPED
fi

INSTALLED=""
purge() {
  [ -n "$INSTALLED" ] || return 0
  dpkg_retry --purge brastelon || echo "could not purge brastelon: $(cat "$WORK/dpkg.log")" >&2
  INSTALLED=""
}
trap 'purge; cleanup' EXIT

# dpkg_retry ARGS...: dpkg, waiting up to a minute while another dpkg or apt holds its lock.
dpkg_retry() {
  local _
  for _ in $(seq 60); do
    dpkg "$@" >"$WORK/dpkg.log" 2>&1 && return 0
    grep -qi 'lock' "$WORK/dpkg.log" || return 1
    sleep 1
  done
  return 1
}

# --- the package, installed -----------------------------------------------------------
if [ "${BRASTELON_INSTALLED:-}" = 1 ]; then
  echo "ok: brastelon $(dpkg-query -W -f='${Version}' brastelon) is installed"
else
  if [ -n "${BRASTELON_DEB_DIR:-}" ]; then
    debs=("$BRASTELON_DEB_DIR"/brastelon_*.deb)
    DEB=${debs[0]}
  else
    DEB=$("$E2E_DIR/../../packaging/build-deb" "$WORK/package" | tail -n 1)
  fi
  [ -f "$DEB" ] || fail "no package (looked for $DEB)"
  INSTALLED=1
  dpkg_retry -i "$DEB" || fail "dpkg -i $DEB: $(cat "$WORK/dpkg.log")"
  echo "ok: installed $(basename "$DEB")"
fi

# --- the player -------------------------------------------------------------------------
PLAYER=65534
PLAYER_PATH=/usr/local/bin:/usr/bin:/bin:/usr/local/games:/usr/games
chmod 755 "$WORK"
PLAYER_HOME=$WORK/home
mkdir -m 700 "$PLAYER_HOME"
chown "$PLAYER:$PLAYER" "$PLAYER_HOME"

# The sanitizer settings of an asan run go along; a suppressions file is copied
# to where the player may read it.
sanitizer_env=()
for name in ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS SDL_RENDER_DRIVER SDL_FRAMEBUFFER_ACCELERATION; do
  [ -n "${!name:-}" ] || continue
  value=${!name}
  if [[ "$value" =~ suppressions=([^:]+) ]]; then
    cp "${BASH_REMATCH[1]}" "$WORK/$name.supp"
    chmod 644 "$WORK/$name.supp"
    value=${value/${BASH_REMATCH[1]}/$WORK/$name.supp}
  fi
  sanitizer_env+=("$name=$value")
done

# as_player COMMAND...: the command as the player, in a login-like environment
# (a simple command, so that the program started in the background is $!).
PLAYER_RUN=(setpriv --reuid=$PLAYER --regid=$PLAYER --clear-groups
  env -i HOME="$PLAYER_HOME" PATH="$PLAYER_PATH" LANG=C.UTF-8 SDL_AUDIODRIVER=dummy "${sanitizer_env[@]}")
as_player() { "${PLAYER_RUN[@]}" DISPLAY="${DISPLAY:-}" "$@"; }

PROGRAM=$(as_player sh -c 'command -v brastelon') || fail "brastelon is not on the player's PATH ($PLAYER_PATH)"
grep -qx "$PROGRAM" <<<"$(dpkg -L brastelon)" || fail "the player's brastelon is $PROGRAM, not the package's"
PROGRAM_DIR=$(dirname "$PROGRAM")
echo "ok: the player starts $PROGRAM"

CONFIG=$PLAYER_HOME/.config/brastelon CACHE=$PLAYER_HOME/.cache/brastelon

# --version and --help print and end at once, without a display; --help names
# this player's files.
version=$(as_player brastelon --version 2>&1) || fail "brastelon --version: exit status $?"
[[ "$version" =~ ^Brastelon\ $(dpkg-query -W -f='${Version}' brastelon | sed 's/-[^-]*$//')$ ]] ||
  fail "brastelon --version printed '$version'"
as_player brastelon --help >"$WORK/help" 2>&1 || fail "brastelon --help: exit status $?"
for path in "$CONFIG/Config.ini" /usr/share/brastelon/wallpaper.jpg "$CONFIG/wallpaper.jpg" "$CACHE/wallpaper.bmp"; do
  grep -qF "$path" "$WORK/help" || fail "brastelon --help does not name $path: $(cat "$WORK/help")"
done
[ ! -e "$CONFIG" ] && [ ! -e "$CACHE" ] || fail "brastelon --help made the player's folders"

# start_installed [ARGUMENTS...]: the game started by name, in the background.
start_installed() {
  "${PLAYER_RUN[@]}" DISPLAY="$DISPLAY" brastelon "$@" >"$WORK/stdout" 2>"$WORK/stderr" &
  GAME_PID=$!
}

# wallpaper_at JPEG X Y [X Y...]: the 5-6-5 values of the picture's pixels, decoded as the game does.
wallpaper_at() {
  local jpeg=$1
  shift
  djpeg -dct int -ppm "$jpeg" | python3 -c '
import sys
data = sys.stdin.buffer.read()
fields, pos = [], 0
while len(fields) < 4:
    while data[pos:pos + 1].isspace(): pos += 1
    end = pos
    while not data[end:end + 1].isspace(): end += 1
    fields.append(int(data[pos:end]) if fields else data[pos:end]); pos = end
pos += 1
w = fields[1]
args = list(map(int, sys.argv[1:]))
out = []
for x, y in zip(args[::2], args[1::2]):
    r, g, b = data[pos + 3 * (y * w + x):pos + 3 * (y * w + x) + 3]
    out.append("0x%04X" % ((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3)))
print(" ".join(out))' "$@"
}

# near565 A B: two 5-6-5 values within one step in each channel.
near565() {
  local a=$(($1)) b=$(($2)) at
  for at in 11 5 0; do
    local mask=$((at == 5 ? 63 : 31))
    local d=$((((a >> at) & mask) - ((b >> at) & mask)))
    [ "$d" -ge -1 ] && [ "$d" -le 1 ] || return 1
  done
}

# match_shows JPEG: a two-player match (the ball rests on its paddle) shows the
# picture behind it, at points clear of the paddles and the scores.
POINTS=(120 300 250 120 320 400 450 200 560 450)
match_shows() {
  click_at 5 210   # two players
  wait_until 10 match_at_rest || fail "no match's picture at rest"
  cp "$WORK/rest2.xwd" "$WORK/match.xwd"
  local shown wanted i
  read -r -a shown <<<"$(pixels "$WORK/match.xwd" at "${POINTS[@]}")"
  read -r -a wanted <<<"$(wallpaper_at "$1" "${POINTS[@]}")"
  for i in "${!wanted[@]}"; do
    near565 "${shown[i]}" "${wanted[i]}" ||
      fail "the match shows ${shown[i]} at (${POINTS[2 * i]}, ${POINTS[2 * i + 1]}), its wallpaper $1 has ${wanted[i]}"
  done
  hold Escape 0.2
}

# beside_program: what the game may have left beside its program or in its data folder.
beside_program() {
  ls -A "$PROGRAM_DIR" | grep -x -e Config.ini -e wallpaper.bmp -e wallpaper.jpg || true
  ls -A /usr/share/brastelon
  dpkg --verify brastelon || true
}

start_xvfb 640 480

# --- the first start: no files of the player's yet --------------------------------------
start_installed
wait_for_window
wm_class=$(xprop -id "$GAME_WINDOW" WM_CLASS | sed -n 's/^WM_CLASS(STRING) = "\([^"]*\)", "\([^"]*\)"$/\2/p')
startup_class=$(sed -n 's/^StartupWMClass=//p' /usr/share/applications/brastelon.desktop)
[ "$wm_class" = "$startup_class" ] || fail "the window's class is '$wm_class', the desktop entry says '$startup_class'"
match_shows /usr/share/brastelon/wallpaper.jpg
echo "ok: the first start shows the package's sample wallpaper"
click_at 5 230   # options
options_shot "$WORK/o.xwd" || fail "no options screen"
click_picture 500 230   # the volume bar's end at 500
options_shot "$WORK/o.xwd" || fail "no options screen after the volume click"
[ "$(options_state "$WORK/o.xwd")" = "640 500 on" ] || fail "the options show '$(options_state "$WORK/o.xwd")' after the click"
end_game

[ "$(stat -c '%u %a' "$CONFIG")" = "$PLAYER 700" ] || fail "$CONFIG: $(stat -c 'owner %u, mode %a' "$CONFIG" 2>&1)"
[ "$(stat -c '%u %a' "$CACHE")" = "$PLAYER 700" ] || fail "$CACHE: $(stat -c 'owner %u, mode %a' "$CACHE" 2>&1)"
[ "$(ls -A "$CONFIG")" = Config.ini ] || fail "$CONFIG holds: $(ls -A "$CONFIG")"
[ "$(ls -A "$CACHE")" = wallpaper.bmp ] || fail "$CACHE holds: $(ls -A "$CACHE")"
[ "$(ini_value "$CONFIG/Config.ini" v_right)" = 500 ] || fail "Config.ini after closing: $(cat "$CONFIG/Config.ini")"
[ "$(stat -c %s "$CACHE/wallpaper.bmp")" = $((54 + 800 * 3 * 600)) ] || fail "wallpaper.bmp is not the 800x600 sample"
[ "$(head -c 2 "$CACHE/wallpaper.bmp")" = BM ] || fail "wallpaper.bmp is not a bitmap"
[ "$(beside_program)" = wallpaper.jpg ] || fail "beside the program or in its data folder: $(beside_program)"
echo "ok: settings in $CONFIG, the converted wallpaper in $CACHE, nothing beside the program"

# --- the second start: the saved settings and the player's own picture ---------------------
make_wallpaper "$CONFIG/wallpaper.jpg" 640 480 200 40 40
chown "$PLAYER:$PLAYER" "$CONFIG/wallpaper.jpg"
start_installed
wait_for_window
click_at 5 230   # options
options_shot "$WORK/o.xwd" || fail "no options screen at the second start"
[ "$(options_state "$WORK/o.xwd")" = "640 500 on" ] || fail "the second start shows '$(options_state "$WORK/o.xwd")'"
hold Escape 0.2
wait_until 10 eval 'screenshot "$WORK/menu.xwd"; ! options_state "$WORK/menu.xwd" >/dev/null' || fail "Escape left the options screen shown"
match_shows "$CONFIG/wallpaper.jpg"
end_game "the second start"
[ "$(stat -c %s "$CACHE/wallpaper.bmp")" = $((54 + 640 * 3 * 480)) ] || fail "wallpaper.bmp is not the player's 640x480 picture"
[ "$(beside_program)" = wallpaper.jpg ] || fail "beside the program or in its data folder: $(beside_program)"
echo "ok: the second start reads the saved settings and shows the player's picture"

if [ "${BRASTELON_INSTALLED:-}" = 1 ]; then
  echo PASS
  exit 0
fi
purge
! present || fail "brastelon is still known to dpkg after the purge: $(dpkg-query -W -f='${db:Status-Abbrev}' brastelon)"
[ ! -e /usr/share/brastelon ] || fail "/usr/share/brastelon is left after the purge"
echo PASS
