#!/usr/bin/env bash
# Installs the Debian packages that building and running (demo), building
# the browser's show (web), building the Debian package (package) or testing
# (test, the browser's show and the package included) needs, if any are
# missing. Through sudo when not root. The browser's show
# compiles libjpeg-turbo from Debian's source package, so web and test also
# make Debian's source lists available to apt-get source. Measuring (bench)
# needs a virtual X server, a window manager and ffmpeg.
set -euo pipefail

demo_packages=(cmake make g++ pkg-config libsdl2-dev libx11-dev libopenmpt-dev libjpeg62-turbo-dev libpng-dev
               libfreetype-dev fonts-dejavu-core)
web_packages=("${demo_packages[@]}" emscripten nodejs)
# Tools/package.sh: Debian's packaging tools, what the package's build uses,
# and lintian.
package_packages=("${demo_packages[@]}" dpkg-dev debhelper help2man imagemagick lintian)
# The package test besides: what checks the installed files; and an X server
# for the test of what the player takes from X11 alone.
test_packages=("${web_packages[@]}" "${package_packages[@]}" desktop-file-utils appstream man-db bash-completion
               chromium-headless-shell libgtest-dev libgmock-dev libbenchmark-dev clang-14 libfuzzer-14-dev
               libclang-rt-14-dev openmpt123 sox libmpfr-dev xvfb)
# Tools/bench.sh: the real-time figures under a virtual X server with a window
# manager, and the MP4 capture.
bench_packages=("${demo_packages[@]}" libbenchmark-dev xvfb openbox ffmpeg time)

case "${1:-}" in
  demo) wanted=("${demo_packages[@]}") ;;
  web) wanted=("${web_packages[@]}") ;;
  package) wanted=("${package_packages[@]}") ;;
  test) wanted=("${test_packages[@]}") ;;
  bench) wanted=("${bench_packages[@]}") ;;
  *) echo "usage: $0 demo|web|package|test|bench" >&2; exit 2 ;;
esac

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)

sources_wanted=false
if [ "$1" != demo ] && [ "$1" != bench ] && [ "$1" != package ] && ! apt-get indextargets --format '$(CREATED_BY)' 2> /dev/null | grep -q '^Sources$'; then
  sources_wanted=true
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    "${sudo[@]}" sed -i 's/^Types: deb$/Types: deb deb-src/' /etc/apt/sources.list.d/debian.sources
  fi
  if [ -f /etc/apt/sources.list ] && grep -q '^deb ' /etc/apt/sources.list; then
    grep '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' | "${sudo[@]}" tee /etc/apt/sources.list.d/zizo-src.list > /dev/null
  fi
fi

missing=()
for package in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done
if [ ${#missing[@]} -eq 0 ]; then
  $sources_wanted && "${sudo[@]}" apt-get update -qq
  exit 0
fi

echo "Installing: ${missing[*]}" >&2
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
