#!/usr/bin/env bash
# The source package holds the whole game: every file git tracks in the checkout it was made
# from is in its tarball (but git's own, which dpkg-source leaves out), and nothing of a build folder at the top (build*/, obj-*/) is.
#   check_source.sh PACKAGE_DIR SOURCE_DIR
# Exits 77 where SOURCE_DIR is no git checkout (an unpacked source package: nothing to hold
# it to).
set -euo pipefail
fail() { echo "FAIL: $*" >&2; exit 1; }
tars=("${1:?usage: check_source.sh PACKAGE_DIR SOURCE_DIR}"/brastelon_*.tar.xz)
src=${2:?usage: check_source.sh PACKAGE_DIR SOURCE_DIR}
[ -f "${tars[0]}" ] || fail "no source tarball in $1"
if ! git -C "$src" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  echo "skip: $src is no git checkout, so there is no list of the game's files to hold the source package to"
  exit 77
fi

# The tarball's files without its top folder (named after the checkout's folder).
packed=$(tar -tf "${tars[0]}" | sed -n 's|^[^/]*/||; /\/$/d; /./p' | sort)
# dpkg-source leaves out version control's own files (.gitignore and the like) by default.
tracked=$(comm -23 <(git -C "$src" ls-files | sort) <(git -C "$src" ls-files --deleted | sort) |
  grep -Ev '(^|/)\.git(ignore|attributes|modules)$')
missing=$(comm -23 <(echo "$tracked") <(echo "$packed"))
[ -z "$missing" ] || fail "files git tracks are not in the source package:
$missing"
from_builds=$(grep -E '^(build[^/]*|obj-[^/]*)/' <<<"$packed" || true)
[ -z "$from_builds" ] || fail "files of build folders are in the source package:
$(sed -n 1,10p <<<"$from_builds")"
echo "ok: the $(wc -l <<<"$tracked") files git tracks are in ${tars[0]##*/}, nothing of a build folder"
echo PASS
