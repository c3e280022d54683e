#!/usr/bin/env bash
# Builds the Debian package of the show, build/package/zizo_VERSION_ARCH.deb,
# with dpkg-buildpackage from the files of this tree (committed or not; the
# ignored ones left out), and the screenshot its metainfo names beside it;
# then lintian checks the package. Every time stamp is the last commit's, so
# two builds from one commit give the same bytes.
set -euo pipefail
cd "$(dirname "$0")/.."
Tools/deps.sh package

out=build/package
rm -rf "$out"
mkdir -p "$out/source"
git ls-files -z --cached --others --exclude-standard | while IFS= read -r -d '' file; do
  [ -e "$file" ] && printf '%s\0' "$file"
done | tar --null -T - -cf - | tar -xf - -C "$out/source"

export SOURCE_DATE_EPOCH
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
(cd "$out/source" && DEB_BUILD_OPTIONS="parallel=$(nproc)" dpkg-buildpackage --build=binary --no-sign)
cp "$out"/source/obj-*/screenshot.png "$out/screenshot.png"
deb=$(echo "$out"/zizo_*.deb)
rm -rf "$out/source" "$out"/*.buildinfo "$out"/*.changes

lintian --fail-on error,warning --display-info --info "$deb"
sha256sum "$deb"
