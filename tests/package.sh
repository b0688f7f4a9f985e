#!/bin/bash
# Makes the packages of a build folder with cpack in a scratch folder and
# checks them: the Debian package holds both programs and both manual pages
# under /usr, and the source tarball holds the tree without build folders
# and builds both programs by itself.
#   usage: package.sh BUILD-DIR
# Skipped (status 77) where cpack or dpkg-deb is missing.
set -u
build=$(readlink -f "${1:-}")
[[ -f $build/CPackConfig.cmake ]] || { echo "usage: package.sh BUILD-DIR" >&2; exit 2; }
command -v cpack >/dev/null && command -v dpkg-deb >/dev/null || { echo "SKIP: no cpack or dpkg-deb"; exit 77; }
w=$(mktemp -d)
trap 'rm -rf "$w"' EXIT
fail=0
bad() { echo "FAIL: $*"; fail=$((fail + 1)); }

(cd "$w" && cpack --config "$build/CPackConfig.cmake" -B "$w/out" >"$w/deb.log" 2>&1) || { cat "$w/deb.log"; bad "cpack (DEB) failed"; }
deb=$(ls "$w"/out/*.deb 2>/dev/null | head -1)
if [[ -n $deb ]]; then
  contents=$(dpkg-deb -c "$deb" | awk '{ print $NF }')
  for f in ./usr/bin/paxdoc ./usr/bin/paxdoc-preview ./usr/share/man/man1/paxdoc.1 ./usr/share/man/man1/paxdoc-preview.1; do
    grep -qxF "$f" <<<"$contents" || bad "$(basename "$deb") lacks $f"
  done
  dpkg-deb -f "$deb" Depends | grep -q libc6 || bad "$(basename "$deb") names no dependencies"
else
  bad "no .deb made"
fi

(cd "$w" && cpack --config "$build/CPackSourceConfig.cmake" -B "$w/out" >"$w/src.log" 2>&1) || { cat "$w/src.log"; bad "cpack (source) failed"; }
tarball=$(ls "$w"/out/*.tar.gz 2>/dev/null | head -1)
if [[ -n $tarball ]]; then
  listing=$(tar tzf "$tarball")
  top=$(head -1 <<<"$listing" | cut -d/ -f1)
  for f in CMakeLists.txt README.md src/main.cpp src/preview_page.cpp doc/paxdoc.1 doc/paxdoc-preview.1 tests/golden.sh; do
    grep -qxF "$top/$f" <<<"$listing" || bad "$(basename "$tarball") lacks $f"
  done
  grep -qE "^$top/(build[^/]*|\.git)/" <<<"$listing" && bad "$(basename "$tarball") holds build folders or .git"
  mkdir "$w/unpacked"
  tar xzf "$tarball" -C "$w/unpacked"
  if ! (cmake -S "$w/unpacked/$top" -B "$w/unpacked/build" -DBUILD_TESTING=OFF >"$w/build.log" 2>&1 \
        && cmake --build "$w/unpacked/build" -j2 --target paxdoc paxdoc-preview >>"$w/build.log" 2>&1); then
    tail -20 "$w/build.log"; bad "the source tarball does not build"
  fi
else
  bad "no source tarball made"
fi
if ((fail)); then echo "0 passed, 1 failed"; exit 1; fi
echo "$(basename "$deb") and $(basename "$tarball"): complete; the tarball builds"
echo "1 passed, 0 failed"
