#!/usr/bin/env bash
# Prints how far each scene's flashes lie from their drum notes over the
# whole show, from freshly made data, and every flash more than a frame
# from its note; fails when there is one. Not a benchmark: any machine will do.
set -euo pipefail
cd "$(dirname "$0")/.."
Tools/deps.sh demo

cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build build/release -j "$(nproc)" --target zizo-data zizo-sync > /dev/null
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
build/release/zizo-data "$data" > /dev/null
build/release/zizo-sync "$data"
