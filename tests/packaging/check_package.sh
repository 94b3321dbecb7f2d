#!/usr/bin/env bash
# The package made from the program under test passes packaging/check-deb, and the check
# itself sees the faults a package can ship with: each is made in a copy of the package
# (unpacked, changed, packed again), and check-deb must refuse the copy, naming the fault.
#   check_package.sh PACKAGE_DIR
set -euo pipefail
fail() { echo "FAIL: $*" >&2; exit 1; }
CHECK=$(cd "$(dirname "$0")/../../packaging" && pwd)/check-deb
debs=("${1:?usage: check_package.sh PACKAGE_DIR}"/brastelon_*.deb)
deb=${debs[0]}
[ -f "$deb" ] || fail "no package in $1"
"$CHECK" "$deb" || fail "the package does not pass check-deb"

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
dpkg-deb -R "$deb" "$tmp/good"

# What each fault does to the unpacked package in $1 (DEBIAN/control and the files).
fault_library_missing() { sed -i 's/, libjpeg62-turbo ([^)]*)//' "$1/DEBIAN/control"; }
fault_no_font_licence() { sed -i 's/^License: OFL-1.1$/License: other/' "$1/usr/share/doc/brastelon/copyright"; }
fault_needless_dependency() { sed -i 's/^Depends: /Depends: libpng16-16, /' "$1/DEBIAN/control"; }
fault_stray_file() { : >"$1/usr/share/brastelon/Config.ini"; }
fault_no_manual() { rm "$1/usr/share/man/man6/brastelon.6.gz"; }
fault_wrong_section() { sed -i 's/^Section: games$/Section: misc/' "$1/DEBIAN/control"; }
fault_no_licence() { sed -i 's/^License: Expat$/License: other/' "$1/usr/share/doc/brastelon/copyright"; }
fault_entry_not_launched() { sed -i 's/brastelon.desktop/brastelon-game.desktop/' "$1"/usr/share/metainfo/*.xml; }
fault_built_using() { sed -i 's/^Depends: /Built-Using: fonts-liberation2 (= 2.1.5-1)\nDepends: /' "$1/DEBIAN/control"; }
fault_no_face_dependency() { sed -i -E '/^Depends:/ { s/fonts-liberation2, //; s/, fonts-liberation2$//; }' "$1/DEBIAN/control"; }
# A program that carries the face, as a build with the built-in copy makes it (the face's bytes
# after the program's own do not change what it needs).
fault_face_built_in() { cat /usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf >>"$1/usr/games/brastelon"; }
fault_program_in_bin() { mkdir "$1/usr/bin" && mv "$1/usr/games/brastelon" "$1/usr/bin/"; }
fault_no_changelog() { rm "$1/usr/share/doc/brastelon/changelog.gz"; }
fault_bad_entry() { sed -i 's/^Categories=.*/Categories=Games;/' "$1/usr/share/applications/brastelon.desktop"; }

# FAULT                 WHAT CHECK-DEB MUST SAY
faults=(
  "library_missing      Depends differs"
  "no_font_licence      OFL-1.1"
  "needless_dependency  Depends differs"
  "stray_file           files differ"
  "no_manual            files differ"
  "wrong_section        Section is"
  "no_licence           Expat (MIT) licence"
  "entry_not_launched   validate-tree"
  "bad_entry            desktop-file-validate"
  "built_using          Built-Using is"
  "no_face_dependency   Depends differs"
  "face_built_in        carries a copy of Liberation Sans"
  "no_changelog         files differ"
  "program_in_bin       no program usr/games/brastelon"
)
for f in "${faults[@]}"; do
  read -r name said <<<"$f"
  rm -rf "$tmp/bad" "$tmp/bad.deb"
  cp -a "$tmp/good" "$tmp/bad"
  "fault_$name" "$tmp/bad"
  # The md5sums stay the unchanged package's, as a careless repack would leave them.
  dpkg-deb -b --root-owner-group "$tmp/bad" "$tmp/bad.deb" >/dev/null
  if "$CHECK" "$tmp/bad.deb" >"$tmp/out" 2>&1; then
    fail "$name: check-deb passed the package"
  fi
  grep -q -- "$said" "$tmp/out" || fail "$name: check-deb did not say '$said': $(cat "$tmp/out")"
  echo "ok: $name refused"
done
echo PASS
