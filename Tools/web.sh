#!/usr/bin/env bash
# Builds the show for web browsers into build/web/: index.html, the program
# (zizo.js, zizo.wasm), its data (zizo.data), the flash analysis's failing
# spans (flashes.json) and the sound worklet with libopenmpt in WebAssembly
# (from npm's chiptune3). The same Code/ and Lib/ as the native program, with
# the web backend of Platform/, compiled by Debian's emscripten; libjpeg is
# libjpeg-turbo from Debian's sources, compiled by emscripten too. Serve
# build/web/ compressed, with `node Tools/Web/serve.mjs build/web 8000` or any
# static web server that compresses: a quarter of the bytes go over the wire.
set -euo pipefail
cd "$(dirname "$0")/.."
Tools/deps.sh web

# Debian's emscripten runs its JavaScript tools with Debian's node modules.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
jobs=$(nproc)
out=build/web
deps=build/web-deps
mkdir -p "$out" "$deps"

# The data, made by the native generator.
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build build/release -j "$jobs" --target zizo-data
rm -rf "$deps/data"
build/release/zizo-data "$deps/data" > /dev/null

# The flash analysis of the whole show, for the seek bar's strip of the spans
# that flash beyond the photosensitivity limits; made again when the
# generator or the capture has changed.
cmake --build build/release -j "$jobs" --target zizo-capture
if [ ! -f "$deps/flashes.csv" ] || [ build/release/zizo-capture -nt "$deps/flashes.csv" ] ||
  [ build/release/zizo-data -nt "$deps/flashes.csv" ]; then
  build/release/zizo-capture --data "$deps/data" --flashes "$deps/flashes.csv" 2> /dev/null
fi

# npm packages, as the lock file pins them.
cp Tools/Web/package.json Tools/Web/package-lock.json "$deps/"
if ! cmp -s Tools/Web/package-lock.json "$deps/node_modules/.package-lock.json" 2> /dev/null; then
  (cd "$deps" && npm ci --no-audit --no-fund --ignore-scripts > /dev/null)
fi

# libjpeg-turbo, without its x86 vector code. Its size check misreads
# emscripten's size_t, which is 4 bytes.
mkdir -p "$deps/jpeg"
jpeg_source=$(find "$deps/jpeg" -maxdepth 1 -type d -name 'libjpeg-turbo-*' | head -n 1)
if [ -z "$jpeg_source" ]; then
  (cd "$deps/jpeg" && apt-get source --download-only libjpeg-turbo > /dev/null 2>&1 &&
    tar xzf libjpeg-turbo_*.orig.tar.gz)
  jpeg_source=$(find "$deps/jpeg" -maxdepth 1 -type d -name 'libjpeg-turbo-*' | head -n 1)
fi
if [ ! -f "$deps/jpeg/build/libjpeg.a" ]; then
  emcmake cmake -S "$jpeg_source" -B "$deps/jpeg/build" -DCMAKE_BUILD_TYPE=Release -DWITH_SIMD=0 \
    -DENABLE_SHARED=0 -DWITH_TURBOJPEG=0 -DSIZE_T=4 -DHAVE_SIZE_T=TRUE > /dev/null
  cmake --build "$deps/jpeg/build" -j "$jobs" --target jpeg-static > /dev/null
fi

# The program. Asyncify lets each flip yield to the browser until the next
# animation frame, so the demo's own frame loop runs unchanged. Exact mode
# hashes each frame with the capture's own hash, for the record.
# The demo deletes its callbacks through a base with no virtual destructor,
# as it was written; clang says so, gcc does not. Float work keeps its
# written roundings, as in the native build.
flags=(-O2 -std=c++20 -Wall -Wextra -Werror -Wno-delete-abstract-non-virtual-dtor -ffp-contract=off -fexceptions -ICode -ICode/Draw
       -ICode/Maths -ILib -IPlatform -ITools/Capture -I"$jpeg_source" -I"$deps/jpeg/build")
sources=()
for source in Code/*.cpp Code/Draw/*.cpp Code/Maths/*.cpp Lib/*.cpp Platform/Platform.cpp Platform/Gentle_Filter.cpp Platform/Web_*.cpp \
  Tools/Capture/Show_Hash.cpp; do
  # The desktop's start-up and data search; the page preloads its data.
  [ "$source" = Code/Main.cpp ] || [ "$source" = Lib/Data_Folder.cpp ] || sources+=("$source")
done
rm -rf "$deps/objects"
mkdir -p "$deps/objects"
printf '%s\n' "${sources[@]}" | xargs -P "$jobs" -I{} bash -c \
  'em++ "${@:2}" -c "$1" -o "'"$deps"'/objects/$(echo "$1" | tr / _).o"' _ {} "${flags[@]}"
objects=("$deps"/objects/*.o)
em++ "${flags[@]}" "${objects[@]}" "$deps/jpeg/build/libjpeg.a" -o "$out/zizo.js" \
  -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536 -sMODULARIZE=1 -sEXPORT_NAME=Zizo_Show -sENVIRONMENT=web \
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB -sEXPORTED_RUNTIME_METHODS=UTF8ToString --preload-file "$deps/data@/"

# The page and the sound.
cp Tools/Web/index.html Tools/Web/page.js Tools/Web/controls.js Tools/Web/snapshots.js Tools/Web/sound.worklet.js "$out/"
cp "$deps/node_modules/chiptune3/libopenmpt.worklet.js" "$out/"
cp "$deps/node_modules/chiptune3/LICENSE" "$out/libopenmpt.worklet.LICENSE"
# The failing frames of the analysis as spans of rows, each [first order,
# first row, last order, last row].
awk -F, 'NR > 1 {
    split($2, at, ":"); failing = $8 ~ /failure$/
    if (failing && !open) { first = at[1] ", " at[2]; open = 1 }
    if (failing) last = at[1] ", " at[2]
    if (!failing && open) { spans = spans (spans ? ", " : "") "[" first ", " last "]"; open = 0 }
  }
  END {
    if (open) spans = spans (spans ? ", " : "") "[" first ", " last "]"
    print "{ \"spans\": [" spans "] }"
  }' "$deps/flashes.csv" > "$out/flashes.json"
# The sizes of what the page fetches with a progress bar, as served uncompressed.
printf '{ "zizo.wasm": %d, "zizo.data": %d }\n' "$(stat -c %s "$out/zizo.wasm")" "$(stat -c %s "$out/zizo.data")" \
  > "$out/files.json"
echo "built $out/: serve it compressed (node Tools/Web/serve.mjs, or any web server that compresses) and open index.html"
