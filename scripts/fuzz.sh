#!/usr/bin/env bash
# Builds the fuzz targets (clang; libraries and harnesses instrumented with the fuzzer's coverage,
# AddressSanitizer and UndefinedBehaviorSanitizer) and runs every target for a given time.
#
#   scripts/fuzz.sh [seconds-per-target] [target-name...]
#   scripts/fuzz.sh --build-only [target-name...]
#
# --build-only builds the targets and runs each once over its replay corpus, without fuzzing:
# CI does this for one target, so that the instrumented build cannot break unseen.
#
# Environment: ORV_FUZZ_JOBS (targets running at once, default 2), ORV_FUZZ_BUILD_DIR (default
# build-fuzz), ORV_JOBS (build jobs).
# Each target starts from its replay corpus fuzz/corpus/<name>/ and grows a working corpus in
# <build>/corpus/<name>/ (the replay corpus is never written). Inputs that crash, leak, time out
# or run out of memory are kept in <build>/artifacts/<name>/; the script lists them and exits
# non-zero when there is any. Once the fault is mended, copy the input into fuzz/corpus/<name>/
# so that CTest replays it from then on.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_only=0
if [ "${1:-}" = "--build-only" ]; then
  build_only=1
  shift
  seconds=0
else
  seconds=${1:-600}
  shift || true
fi
build=${ORV_FUZZ_BUILD_DIR:-$root/build-fuzz}
jobs=${ORV_FUZZ_JOBS:-2}
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root}
export CCACHE_NOHASHDIR=1

if [ ! -f "$build/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DORV_BUILD_FUZZ=ON -DORV_BUILD_TESTS=OFF -DORV_BUILD_BENCH=OFF
fi

targets=()
if [ $# -gt 0 ]; then
  for t in "$@"; do targets+=("${t%_fuzz}_fuzz"); done
else
  for src in "$root"/fuzz/*_fuzz.cpp; do targets+=("$(basename "$src" .cpp)"); done
fi
cmake --build "$build" -j "${ORV_JOBS:-4}" --target "${targets[@]}"

if [ "$build_only" = 1 ]; then
  for t in "${targets[@]}"; do
    name=${t%_fuzz}
    name=${name#*_}
    # -runs=0: every input of the corpus once, nothing generated
    "$build/fuzz/$t" -runs=0 "$root/fuzz/corpus/$name"
  done
  exit 0
fi

run_one() {
  local target=$1
  local name=${target%_fuzz}
  name=${name#*_}
  local corpus=$build/corpus/$name artifacts=$build/artifacts/$name
  mkdir -p "$corpus" "$artifacts"
  local log=$build/logs/$target.log
  mkdir -p "$build/logs"
  # -max_total_time ends the run; timeout is the guard for a target that stops answering.
  # Inputs that take longer than 25 s each count as faults (time-out artifacts).
  local rc=0
  timeout --kill-after=30 $((seconds + 120)) "$build/fuzz/$target" "$corpus" "$root/fuzz/corpus/$name" \
    -max_total_time="$seconds" -timeout=25 -rss_limit_mb=4096 -max_len=262144 \
    -artifact_prefix="$artifacts/" -print_final_stats=1 >"$log" 2>&1 || rc=$?
  echo "$target: exit $rc, $(grep -c '' "$log") log lines, $(ls "$artifacts" | wc -l) kept inputs ($(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo ?) runs)"
  return 0
}

echo "fuzzing ${#targets[@]} targets for $seconds s each, $jobs at once; logs in $build/logs"
running=0
for t in "${targets[@]}"; do
  run_one "$t" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
done
wait

found=0
for t in "${targets[@]}"; do
  name=${t%_fuzz}
  name=${name#*_}
  for a in "$build/artifacts/$name"/*; do
    [ -e "$a" ] || continue
    echo "kept input: $a"
    found=1
  done
done
exit $found
