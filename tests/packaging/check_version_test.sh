#!/usr/bin/env bash
# autopkgtest's version test (the Test-Command of debian/tests/control that runs
# /usr/games/brastelon --version) passes for every package version this game's version can
# have, and fails for another game version. It runs that very line, with the program under
# test in place of /usr/games/brastelon, against a dpkg database of its own that holds
# brastelon at the version of each case.
#   check_version_test.sh SOURCE_DIR PROGRAM VERSION
set -euo pipefail
fail() { echo "FAIL: $*" >&2; exit 1; }
src=${1:?usage: check_version_test.sh SOURCE_DIR PROGRAM VERSION}
program=${2:?usage: check_version_test.sh SOURCE_DIR PROGRAM VERSION}
version=${3:?usage: check_version_test.sh SOURCE_DIR PROGRAM VERSION}
command -v dpkg-query >/dev/null || fail "dpkg-query is missing (Debian package dpkg)"

line=$(sed -n 's|^Test-Command: \(/usr/games/brastelon --version .*\)$|\1|p' "$src/debian/tests/control")
[ -n "$line" ] || fail "no Test-Command running /usr/games/brastelon --version in debian/tests/control"
line=${line/\/usr\/games\/brastelon/$(printf %q "$program")}

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# PACKAGE-VERSION           THE TEST
cases=(
  "$version                 passes"
  "$version-1               passes"
  "1:$version-3             passes"
  "$version-2+b1            passes"
  "$version-1~bpo12+1       passes"
  "$version.1-1             fails"
  "1:0.9-1                  fails"
)
for c in "${cases[@]}"; do
  read -r package_version wanted <<<"$c"
  # A dpkg database holding brastelon at that version (a rebuild's binary version, +bN,
  # names its source's version beside it, as dpkg does).
  source_version=${package_version%+b[0-9]*}
  mkdir -p "$tmp/db/updates" "$tmp/db/info"
  cat >"$tmp/db/status" <<STATUS
Package: brastelon
Status: install ok installed
Priority: optional
Maintainer: The Brastelon developers <maintainers@brastelon.invalid>
Section: games
Architecture: $(dpkg --print-architecture)
Source: brastelon ($source_version)
Version: $package_version
Description: the game under test
STATUS
  : >"$tmp/db/available"
  if DPKG_ADMINDIR=$tmp/db bash -ec "$line" >"$tmp/out" 2>&1; then got=passes; else got=fails; fi
  [ "$got" = "$wanted" ] || fail "at package version $package_version the version test $got, wanted: $wanted ($(cat "$tmp/out"))"
  echo "ok: package version $package_version: the version test $got"
done
echo PASS
