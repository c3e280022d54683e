#!/usr/bin/env bash
# Tools/fuzz.sh [SECONDS]: fuzzes every target at once for SECONDS (default
# 3600) at the lowest priority. The corpus is kept in build/fuzz/corpus
# between runs, so that each run goes on where the last stopped; an input
# that makes a target fail is kept in build/fuzz/findings. Prints each
# target's runs, runs per second, coverage and findings; exits 1 on a finding.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-3600}
targets=(tga jpeg drum text grid closing options)
fuzz=$PWD/build/fuzz

cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14 \
  -DZIZO_FUZZ=ON -DZIZO_TESTS=OFF -DZIZO_BENCH=OFF > /dev/null
cmake --build build/fuzz -j "$(nproc)" --target zizo-fuzz-seeds "${targets[@]/#/fuzz_}" > /dev/null
rm -rf "$fuzz/seeds"
"$fuzz/zizo-fuzz-seeds" "$fuzz/seeds"
mkdir -p "$fuzz/findings"

# Absolute paths throughout: the scene targets work in a directory of their own.
# Every input goes through a file, since the loaders take file names: in
# memory, where there is a memory file system, not on the disk.
[ -d /dev/shm ] && [ -w /dev/shm ] && export TMPDIR=/dev/shm
pids=()
for target in "${targets[@]}"; do
  mkdir -p "$fuzz/corpus/$target"
  nice -n 19 "$fuzz/fuzz_$target" -max_total_time="$seconds" -print_final_stats=1 -close_fd_mask=2 \
    -artifact_prefix="$fuzz/findings/$target-" "$fuzz/corpus/$target" "$fuzz/seeds/$target" \
    > "$fuzz/$target.log" 2>&1 &
  pids+=($!)
done

failed=0
for i in "${!targets[@]}"; do
  target=${targets[$i]}
  log=$fuzz/$target.log
  status=0
  wait "${pids[$i]}" || status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  per_second=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
  coverage=$(grep -o 'cov: [0-9]* ft: [0-9]*' "$log" | tail -n 1)
  corpus=$(find "$fuzz/corpus/$target" -type f | wc -l)
  if [ "$status" -eq 0 ]; then
    finding="no finding"
  else
    failed=1
    finding="FINDING: $(grep -m 1 -E 'ERROR|runtime error|Assertion|deadly signal' "$log" || echo "exit code $status"); see $log and $fuzz/findings/"
  fi
  printf 'fuzz_%-8s %10s runs, %6s per second, %s, corpus %s: %s\n' \
    "$target" "${runs:-?}" "${per_second:-?}" "${coverage:-cov: ?}" "$corpus" "$finding"
done
exit "$failed"
