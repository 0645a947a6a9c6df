#!/usr/bin/env bash
# Configures and builds Orvane into build/ (or $ORV_BUILD_DIR); ORV_JOBS parallel jobs (default: all cores).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ORV_BUILD_DIR:-$root/build}
jobs=${ORV_JOBS:-$(nproc)}
# Paths relative to the checkout, so that clones and work trees share cached objects.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root}
export CCACHE_NOHASHDIR=1
# The libraries compile with precompiled headers: ccache caches such objects only with these.
export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros}
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=${ORV_BUILD_TYPE:-RelWithDebInfo} "$@"
fi
# ORV_TARGETS (space-separated) builds only those targets, e.g. "orvane wholerun_bench".
targets=()
for t in ${ORV_TARGETS:-}; do
  targets+=(--target "$t")
done
cmake --build "$build" -j "$jobs" "${targets[@]}"
