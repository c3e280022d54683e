#!/usr/bin/env bash
# Builds and runs every test: in Release, with the Debian package built,
# installed and purged, then again under AddressSanitizer and
# UndefinedBehaviorSanitizer, then fuzzes the loaders, the scenes that use
# their pictures and the capture's command line.
set -euo pipefail
cd "$(dirname "$0")/.."
Tools/deps.sh test

jobs=$(nproc)
passed=0

# Runs ctest with the given arguments and adds its count to the total.
run_ctest() {
  local log
  log=$(mktemp)
  ctest "$@" -j "$jobs" --output-on-failure 2>&1 | tee "$log"
  passed=$((passed + $(sed -n 's/.*tests passed, 0 tests failed out of \([0-9]*\).*/\1/p' "$log")))
  rm -f "$log"
}

cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DZIZO_TESTS=ON -DZIZO_BENCH=ON > /dev/null
cmake --build build/release -j "$jobs"
run_ctest --test-dir build/release

# The Debian package: built, installed, played from an empty folder against
# the record, its manual pages, menu entry, metainfo and completion checked,
# then purged without a trace.
if ! Tests/Package/package_test.sh; then
  echo "tests: $passed passed, 1 failed"
  exit 1
fi
passed=$((passed + 1))

# The show in a browser, where emscripten and Chromium are installed (deps.sh
# test installs them): built by web.sh, run in headless Chromium, every frame
# compared with the show's record, and a span in the gentle mode with the
# desktop's gentle capture.
web_missing=()
command -v emcc > /dev/null || web_missing+=(emscripten)
[ -x /usr/bin/chromium-headless-shell ] || web_missing+=(chromium-headless-shell)
if [ ${#web_missing[@]} -gt 0 ]; then
  echo "browser test left out: ${web_missing[*]} missing (Tools/deps.sh test installs it)"
else
  Tools/web.sh
  # The desktop's gentle frames through the tunnel's flashes, which the page
  # must show alike.
  build/release/zizo-capture --data build/web-deps/data --gentle --from 10:20 --frames 232 \
    --hashes build/web-deps/gentle.record 2> /dev/null
  log=$(mktemp)
  if ! NODE_PATH=build/web-deps/node_modules nice -n 10 node Tests/Web/web_test.mjs build/web Tests/Show.record \
      build/web-deps/gentle.record 2>&1 | tee "$log"; then
    echo "tests: $passed passed, 1 failed"
    exit 1
  fi
  passed=$((passed + $(sed -n 's/^web test: \([0-9]*\) passed.*/\1/p' "$log")))
  rm -f "$log"
fi

cmake -S . -B build/sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZIZO_SANITIZE=ON -DZIZO_TESTS=ON -DZIZO_BENCH=OFF \
  > /dev/null
cmake --build build/sanitize -j "$jobs"
# The whole show too, at 60 fps against its record: every frame's reads and
# writes checked, not only the short runs'.
ASAN_OPTIONS=detect_leaks=1 run_ctest --test-dir build/sanitize

# Every fuzz target for 40 seconds, all at once, from the corpus kept in
# build/fuzz; a crash, leak or out-of-bounds access fails the run (the input
# is kept in build/fuzz/findings).
if ! Tools/fuzz.sh 40; then
  echo "a fuzz target found a fault"
  echo "tests: $passed passed, 1 failed"
  exit 1
fi
passed=$((passed + 1))

echo "tests: $passed passed, 0 failed"
