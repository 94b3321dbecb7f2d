#!/usr/bin/env bash
# What the desktop and the manual readers make of the game's files, judged by their own tools.
#   check_metadata.sh desktop SOURCE_DIR            desktop-file-validate: no error, no warning
#   check_metadata.sh appstream SOURCE_DIR VERSION  appstreamcli validate --no-net passes, and the
#                                                   newest release it lists is this VERSION
#   check_metadata.sh manual MANUAL_PAGE VERSION    groff sets the page without a warning; it
#                                                   names this VERSION, every option and exit status
set -euo pipefail
fail() { echo "FAIL: $*" >&2; exit 1; }
need() { command -v "$1" >/dev/null || fail "$1 is missing (Debian package $2; ./setup test installs it)"; }

case $1 in
  desktop)
    need desktop-file-validate desktop-file-utils
    out=$(desktop-file-validate "$2/packaging/brastelon.desktop" 2>&1) || fail "desktop-file-validate: $out"
    [ -z "$out" ] || fail "desktop-file-validate: $out"
    ;;
  appstream)
    need appstreamcli appstream
    file=$2/packaging/io.github.brastelon.brastelon.metainfo.xml
    out=$(appstreamcli validate --no-net "$file" 2>&1) || fail "appstreamcli validate: $out"
    newest=$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' "$file" | sed -n 1p)
    [ "$newest" = "$3" ] || fail "the newest release in the AppStream data is '$newest', the program is $3"
    ;;
  manual)
    need groff groff-base
    out=$(LC_ALL=C.UTF-8 groff -K utf8 -t -man -Tutf8 -ww -z "$2" 2>&1) || fail "groff: $out"
    [ -z "$out" ] || fail "groff warns: $out"
    text=$(LC_ALL=C.UTF-8 groff -K utf8 -t -man -Tutf8 -rLL=2000n -rHY=0 -P -cbou "$2" 2>/dev/null | tr -s " ")
    grep -qx "'\\\\\" t" <<<"$(sed -n 1p "$2")" || fail "the first line does not ask man for tbl (the keys are a table)"
    grep -q "Brastelon $3" <<<"$text" || fail "the page does not name version $3"
    for word in --help --version --window --host --join --record --replay 'EXIT STATUS' XDG_CONFIG_HOME XDG_CACHE_HOME Config.ini wallpaper.jpg wallpaper.bmp 'MIT licence'; do
      grep -qe "$word" <<<"$text" || fail "the page does not mention $word"
    done
    ! grep -q '@[A-Z_]*@' <<<"$text" || fail "a placeholder was left in the page: $(grep -o '@[A-Z_]*@' <<<"$text" | sed -n 1p)"
    # In the C locale man sets the page for a device without Cyrillic letters (as here: preconv,
    # then the ascii device): no warning, and the menu's rows named in Latin letters there.
    out=$(LC_ALL=C groff -k -t -man -Tascii -ww -z "$2" 2>&1) || fail "groff in the C locale: $out"
    [ -z "$out" ] || fail "groff warns in the C locale: $(sed -n 1p <<<"$out") ($(wc -l <<<"$out") lines)"
    ascii=$(LC_ALL=C groff -k -t -man -Tascii -rLL=2000n -rHY=0 -P -cbou "$2" 2>/dev/null | tr -s " ")
    for row in "igrayu odin (one player" "igraem vdvoem (two players)" "optsii (options)" "vykhod (exit)" "3d zvuk" "nazad goes back"; do
      grep -qF -e "$row" <<<"$ascii" || fail "in the C locale the page does not name the row: $row"
    done
    for row in "играю один (igrayu odin: one player" "назад (nazad) goes back"; do
      grep -qF -e "$row" <<<"$text" || fail "in UTF-8 the page does not name the row with its Latin letters: $row"
    done
    ;;
  *) fail "unknown check $1" ;;
esac
echo PASS
