#!/usr/bin/env bash
# The package's build (debian/rules build-arch, on the source package made from SOURCE_DIR, as
# dpkg-buildpackage runs it) with DEB_BUILD_OPTIONS="noopt nocheck":
#   - runs no program built for the host: they are all linked with
#     -Wl,--dynamic-linker=/nonexistent, so none of them could start, yet the build succeeds
#     (as a cross build needs: a program built for arm64 does not run on the machine building it);
#   - compiles every file with the flags' -O0, none with an -O of its own after it;
#   - makes a program that carries no copy of Liberation Sans and names fonts-liberation2's file.
#   check_debian_build.sh SOURCE_DIR
# Exits 77 inside a package build (a package is never built inside another).
set -euo pipefail
fail() { echo "FAIL: $*" >&2; exit 1; }
src=$(cd "${1:?usage: check_debian_build.sh SOURCE_DIR}" && pwd)
if [ -n "${DEB_RULES_REQUIRES_ROOT+set}" ]; then
  echo "skip: inside a package build (DEB_RULES_REQUIRES_ROOT is set); no package is built in it"
  exit 77
fi
for tool in dpkg-source:dpkg-dev dh:debhelper python3:python3; do
  command -v "${tool%%:*}" >/dev/null || fail "${tool%%:*} is missing (Debian package ${tool#*:})"
done

work=$(mktemp -d "${TMPDIR:-/tmp}/brastelon-debian-build.XXXXXX")
trap 'rm -rf "$work"' EXIT
version=$(cd "$src" && dpkg-parsechangelog -S Version)
(cd "$work" && dpkg-source -b "$src" && dpkg-source -x "brastelon_$version.dsc" tree) >"$work/source.log" 2>&1 ||
  fail "the source package could not be made and unpacked: $(tail -n 20 "$work/source.log")"
cd "$work/tree"
if ! env DEB_BUILD_OPTIONS="noopt nocheck parallel=${CMAKE_BUILD_PARALLEL_LEVEL:-8}" DEB_BUILD_PROFILES=nocheck \
     DEB_LDFLAGS_APPEND="-Wl,--dynamic-linker=/nonexistent" debian/rules build-arch >"$work/build.log" 2>&1; then
  tail -n 30 "$work/build.log" >&2
  fail "the build failed with programs that cannot run (the end of its log above)"
fi
objs=(obj-*)
program=${objs[0]}/brastelon
[ -x "$program" ] || fail "no program $program after the build"
# The linker flag took: the program cannot start (its loader does not exist).
if "$program" --version >/dev/null 2>&1; then fail "$program starts: it was not linked with the missing loader"; fi
readelf -l "$program" | grep -q 'interpreter: /nonexistent' || fail "$program does not name /nonexistent as its loader"
echo "ok: the build ran none of the programs it made (they cannot start)"

# Every compile's last -O is the flags' -O0.
python3 - "${objs[0]}/compile_commands.json" <<'PY' || exit 1
import json, shlex, sys
bad = []
for entry in json.load(open(sys.argv[1])):
    args = entry.get("arguments") or shlex.split(entry["command"])
    levels = [a for a in args if a.startswith("-O")]
    if not levels or levels[-1] != "-O0":
        bad.append(f"{entry['file']}: {' '.join(levels) or 'no -O'}")
if bad:
    print("FAIL: with noopt, files built with another optimisation than -O0:\n  " + "\n  ".join(bad), file=sys.stderr)
    sys.exit(1)
print(f"ok: noopt: all {len(json.load(open(sys.argv[1])))} files built at -O0")
PY

LC_ALL=C grep -aq 'Liberation is a trademark of Red Hat' "$program" && fail "$program carries a copy of Liberation Sans"
LC_ALL=C grep -aq '/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf' "$program" ||
  fail "$program does not name fonts-liberation2's file"
echo "ok: the program carries no copy of the face and names fonts-liberation2's file"
echo PASS
