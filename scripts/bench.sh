#!/usr/bin/env bash
# Builds and runs the benchmarks; each prints the program's figures beside a reference tool.
# A benchmark that fails (its peer or the program) is reported and the others still run; the
# script then exits with 1 and names the failed ones. Arguments, or ORV_BENCH (a space-separated
# list), name the benchmarks to run, e.g. `scripts/bench.sh gzip_bench zip_bench`; no benchmark
# is given the script's arguments (each takes its sizes from the ORV_BENCH_* settings below).
# ORV_BUILD_TYPE (default Release) and ORV_BUILD_DIR (default build-bench) choose the build.
# Work folders go below ORV_BENCH_DIR (default the system's temporary folder).
#
# Sizes: by default the benchmarks run on smaller data than their own defaults, so that the
# whole script ends well within an hour on two cores (e.g. `taskset -c 2,3 bash
# scripts/bench.sh`; the build of a fresh clone adds about a quarter of an hour): the whole-run
# benchmark on a tree of 20,000 small files (the cost per file from 10,000 to 60,000, in the
# shape its goal has only), 10,000 text files and a large file of 512 MiB, the gzip benchmark on
# a large file of 256 MiB. ORV_BENCH_FULL=1 runs them at their full sizes (100,000 small files,
# 300,000 for the cost per file, 20,000 text files, 2 GiB; some hours on two cores). A size set
# in the environment (ORV_BENCH_FILES, ORV_BENCH_SMALL_FILES, ORV_BENCH_BIG_MB,
# ORV_BENCH_GZIP_MB, ORV_BENCH_SCALING_FOLDERS) is kept either way. ORV_BENCH_TIMEOUT (seconds;
# default 3600, with ORV_BENCH_FULL=1 none; 0: none) stops a benchmark that runs longer, with
# every program it started, and reports it as failed.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
wanted="${ORV_BENCH:-} $*"
for name in $wanted; do
  if [ ! -f "$root/bench/$name.cpp" ]; then
    echo "no benchmark $name (bench/*_bench.cpp)" >&2
    exit 1
  fi
done
# (the FTP benchmark's server script is found below the checkout, wherever the build is)
export ORV_SOURCE_DIR=$root
"$root/scripts/setup.sh" || exit 1
build=${ORV_BUILD_DIR:-$root/build-bench}
# Only the program and the benchmarks are built (no tests): on a fresh clone that is the
# difference between minutes and most of an hour.
targets=(orvane)
for src in "$root"/bench/*_bench.cpp; do
  name=$(basename "$src" .cpp)
  if [ -z "${wanted// /}" ] || [[ " $wanted " == *" $name "* ]]; then
    targets+=("$name")
  fi
done
ORV_BUILD_TYPE=${ORV_BUILD_TYPE:-Release} ORV_BUILD_DIR=$build ORV_TARGETS="${targets[*]}" "$root/scripts/build.sh" || exit 1
if [ "${ORV_BENCH_FULL:-0}" != 1 ]; then
  export ORV_BENCH_FILES=${ORV_BENCH_FILES:-20000}
  export ORV_BENCH_SMALL_FILES=${ORV_BENCH_SMALL_FILES:-10000}
  export ORV_BENCH_BIG_MB=${ORV_BENCH_BIG_MB:-512}
  export ORV_BENCH_GZIP_MB=${ORV_BENCH_GZIP_MB:-256}
  export ORV_BENCH_SCALING_FOLDERS=${ORV_BENCH_SCALING_FOLDERS:-0}
  limit=${ORV_BENCH_TIMEOUT:-3600}
else
  limit=${ORV_BENCH_TIMEOUT:-0}
fi
failed=()
for b in "$build"/bench/*_bench; do
  [ -x "$b" ] || continue
  name=$(basename "$b")
  if [ -n "${wanted// /}" ] && [[ " $wanted " != *" $name "* ]]; then
    continue
  fi
  echo "== $name (load average $(cut -d' ' -f1-3 /proc/loadavg))"
  started=$SECONDS
  if [ "$limit" -gt 0 ]; then
    # (timeout signals the benchmark's whole process group: the programs it started stop too)
    timeout --kill-after=30 "$limit" "$b" </dev/null
  else
    "$b" </dev/null
  fi
  rc=$?
  echo "== $name took $((SECONDS - started)) s (load average $(cut -d' ' -f1-3 /proc/loadavg))"
  case $rc in
    0) ;;
    2) echo "== $name FAILED: a peer failed (exit code 2)"; failed+=("$name (peer)") ;;
    124|137) echo "== $name FAILED: stopped after $limit s"; failed+=("$name (time-out)") ;;
    *) echo "== $name FAILED: exit code $rc"; failed+=("$name (exit code $rc)") ;;
  esac
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "== failed benchmarks: ${failed[*]}" >&2
  exit 1
fi
echo "== all benchmarks ran"
