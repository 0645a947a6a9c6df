#!/usr/bin/env bash
# Builds and runs the benchmarks; each prints the program's figures beside a reference tool.
# A benchmark that fails (its peer or the program) is reported and the others still run; the
# script then exits with 1 and names the failed ones. ORV_BENCH (a space-separated list of
# names, e.g. "gzip_bench zip_bench") runs only those; ORV_BUILD_TYPE (default Release) and
# ORV_BUILD_DIR (default build-bench) choose the build.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" || exit 1
build=${ORV_BUILD_DIR:-$root/build-bench}
# Only the program and the benchmarks are built (no tests): on a fresh clone that is the
# difference between minutes and most of an hour.
targets=(orvane)
for src in "$root"/bench/*_bench.cpp; do
  targets+=("$(basename "$src" .cpp)")
done
ORV_BUILD_TYPE=${ORV_BUILD_TYPE:-Release} ORV_BUILD_DIR=$build ORV_TARGETS="${targets[*]}" "$root/scripts/build.sh" || exit 1
failed=()
for b in "$build"/bench/*_bench; do
  [ -x "$b" ] || continue
  name=$(basename "$b")
  if [ -n "${ORV_BENCH:-}" ] && [[ " $ORV_BENCH " != *" $name "* ]]; then
    continue
  fi
  echo "== $name (load average $(cut -d' ' -f1-3 /proc/loadavg))"
  "$b" "$@"
  rc=$?
  case $rc in
    0) ;;
    2) echo "== $name FAILED: a peer failed (exit code 2)"; failed+=("$name (peer)") ;;
    *) echo "== $name FAILED: exit code $rc"; failed+=("$name (exit code $rc)") ;;
  esac
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "== failed benchmarks: ${failed[*]}" >&2
  exit 1
fi
echo "== all benchmarks ran"
