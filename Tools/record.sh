#!/usr/bin/env bash
# Makes the show's record, Tests/Show.record, anew from a Release capture of
# freshly made data. Only for a change that is meant to alter frames or sound:
# its commit says which visible change it makes, and why.
set -euo pipefail
cd "$(dirname "$0")/.."
Tools/deps.sh demo

cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build build/release -j "$(nproc)" --target zizo-capture zizo-data
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
build/release/zizo-data "$data"
build/release/zizo-capture --data "$data" --hashes Tests/Show.record
git diff --stat -- Tests/Show.record
