#!/usr/bin/env bash
# Measures the demo and prints one table: the primitives and each scene's
# update and render as multiples of one frame copy measured in the same run,
# the whole show offline (1 job and all jobs) and the MP4 capture as multiples
# of real time, and, under Xvfb with a window manager, the real-time CPU use
# and frame intervals of zizo beside a bare SDL2 program that presents the
# same way. Run it on a quiet machine.
set -euo pipefail
cd "$(dirname "$0")/.."
Tools/deps.sh bench

cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DZIZO_BENCH=ON > /dev/null
cmake --build build/release -j "$(nproc)" --target zizo zizo-data zizo-capture zizo-bench zizo-bare-sdl \
  zizo-scene-frames zizo-present-log > /dev/null
bin=$PWD/build/release
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$bin/zizo-data" "$work/data"

row() { printf '%-44s %12s\n' "$1" "$2"; }
row "measure" "value"
row "--------------------------------------------" "------------"

# Primitives: the median time of each over the frame copy's, on the wall
# clock, since the lines are drawn by two threads as well as one.
"$bin/Bench/zizo-bench" --benchmark_repetitions=9 --benchmark_report_aggregates_only=true \
  --benchmark_format=csv 2> /dev/null > "$work/bench.csv"
awk -F, '/_median"/ { gsub(/"/, "", $1); sub(/_median$/, "", $1); sub(/\/real_time$/, "", $1); median[$1] = $3; order[n++] = $1 }
  END { for (i = 0; i < n; ++i) if (order[i] != "Frame_Copy")
          printf "%-44s %11.1fx\n", order[i] " (frame copies)", median[order[i]] / median["Frame_Copy"];
        printf "%-44s %9.1f us\n", "one frame copy", median["Frame_Copy"] / 1000 }' "$work/bench.csv"

# Each scene's update and render at three moments of its part, in frame
# copies, drawn by one thread and by all; each the best of three runs.
scene_frames() {
  for run in 1 2 3; do "$bin/Bench/zizo-scene-frames" "$work/data" "$1"; done |
    awk -F': ' '/frame copies/ { sub(/ frame copies/, "", $2)
      if (!($1 in best)) { order[n++] = $1; best[$1] = $2 } else if ($2 + 0 < best[$1] + 0) best[$1] = $2 }
      END { for (i = 0; i < n; ++i) printf "%s: %s frame copies\n", order[i], best[order[i]] }'
}
scene_frames 1 > "$work/scenes.1"
scene_frames "$(nproc)" > "$work/scenes.n"
row "scene frames, update + render (frame copies)" "1 / $(nproc) jobs"
paste -d '|' "$work/scenes.1" "$work/scenes.n" | awk -F'|' '/frame copies/ {
    split($1, one, ": "); split($2, all, ": "); sub(/ frame copies/, "", one[2]); sub(/ frame copies/, "", all[2])
    printf "  %-42s %5.1fx %5.1fx\n", one[1], one[2], all[2] }'

# The whole show offline, as multiples of real time.
# The best of three runs: on a shared machine the slower ones measure the
# neighbours.
show_speed() {
  for run in 1 2 3; do
    "$bin/zizo-capture" --data "$work/data" "$@" 2>&1 >/dev/null | sed -n 's/.*(\([0-9.]*\)x real time).*/\1/p' | tail -1
  done | sort -g | tail -1
}
row "whole show --null, 1 job (x real time)" "$(show_speed --null --jobs 1)"
row "whole show --null, $(nproc) jobs (x real time)" "$(show_speed --null --jobs "$(nproc)")"
if command -v ffmpeg > /dev/null; then
  row "MP4, 1200 frames (x real time)" "$(show_speed --frames 1200 "$work/show.mp4")"
else
  row "MP4, 1200 frames (x real time)" "no ffmpeg"
fi

# Real time: CPU share of a core over the same span, zizo and the bare
# program side by side in the same X server, full screen and windowed.
if command -v Xvfb > /dev/null && command -v openbox > /dev/null; then
  seconds=20
  Xvfb :77 -screen 0 1280x1024x24 > /dev/null 2>&1 &
  xvfb=$!
  trap 'kill "$xvfb" 2> /dev/null; rm -rf "$work"' EXIT
  sleep 1
  DISPLAY=:77 openbox > /dev/null 2>&1 &
  wm=$!
  sleep 1
  # name command...: percent of one core the command uses in $seconds s, into
  # $work/name.cpu, and its present intervals (p50 p99 max ms, % outside
  # 16.7 +- 2 ms), into $work/name.gaps.
  cpu_share() {
    local name=$1
    shift
    # timeout's own exit code (124) is the expected end.
    ZIZO_PRESENT_LOG="$work/$name.gaps" LD_PRELOAD="$bin/Bench/libzizo-present-log.so" \
      /usr/bin/time -f '%U %S' -o "$work/$name.time" timeout -s TERM "$seconds" "$@" > /dev/null 2>&1 || true
    awk -v s="$seconds" 'END { printf "%.1f%%", 100 * ($1 + $2) / s }' "$work/$name.time" > "$work/$name.cpu"
  }
  gaps() { awk '{ printf "p50 %s p99 %s max %s ms, %s%% off", $1, $2, $3, $4 }' "$work/$1.gaps" 2> /dev/null || echo "none"; }
  for windowed in 0 1; do
    mode=$([ "$windowed" = 1 ] && echo windowed || echo "full screen")
    export DISPLAY=:77 ZIZO_WINDOWED=$windowed
    (cd "$work/data" && cpu_share zizo "$bin/zizo" -nosound) &
    zizo=$!
    cpu_share bare "$bin/Bench/zizo-bare-sdl" "$((seconds + 5))"
    wait "$zizo" || true
    row "real time, $mode: zizo CPU" "$(cat "$work/zizo.cpu")"
    row "real time, $mode: bare SDL2 CPU" "$(cat "$work/bare.cpu")"
    echo "  zizo frame intervals: $(gaps zizo)"
    echo "  bare frame intervals: $(gaps bare)"
  done
  kill "$wm"
else
  row "real time" "no Xvfb/openbox"
fi
