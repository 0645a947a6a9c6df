#!/usr/bin/env bash
# Installs what is missing, builds Orvane and runs every test with CTest.
# Extra arguments go to ctest (for example: -L platform, -R zip).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
build=${ORV_BUILD_DIR:-$root/build}
export ORVANE_POWER_LOG=${ORVANE_POWER_LOG:-$build/test-power.log}
export QT_QPA_PLATFORM=offscreen
cd "$build"
ctest -j "${ORV_JOBS:-$(nproc)}" --output-on-failure --timeout 600 "$@"
