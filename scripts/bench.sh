#!/usr/bin/env bash
# Builds and runs the benchmarks; each prints the program's figures beside a reference tool.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
ORV_BUILD_TYPE=Release ORV_BUILD_DIR=${ORV_BUILD_DIR:-$root/build-bench} "$root/scripts/build.sh"
build=${ORV_BUILD_DIR:-$root/build-bench}
for b in "$build"/bench/*_bench; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" "$@"
done
