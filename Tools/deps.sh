#!/usr/bin/env bash
# Installs the Debian packages that building and running (demo), testing
# (test) or measuring (bench) needs, if any are missing. Through sudo when not
# root.
set -euo pipefail

demo_packages=(cmake make g++ pkg-config libsdl2-dev libopenmpt-dev libjpeg62-turbo-dev libpng-dev
               libfreetype-dev fonts-dejavu-core)
test_packages=("${demo_packages[@]}" libgtest-dev libgmock-dev libbenchmark-dev clang-14 libfuzzer-14-dev
               libclang-rt-14-dev openmpt123 sox)
# Tools/bench.sh: the real-time figures under a virtual X server with a window
# manager, and the MP4 capture.
bench_packages=("${demo_packages[@]}" libbenchmark-dev xvfb openbox ffmpeg time)

case "${1:-}" in
  demo) wanted=("${demo_packages[@]}") ;;
  test) wanted=("${test_packages[@]}") ;;
  bench) wanted=("${bench_packages[@]}") ;;
  *) echo "usage: $0 demo|test|bench" >&2; exit 2 ;;
esac

missing=()
for package in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
echo "Installing: ${missing[*]}" >&2
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
