#!/usr/bin/env bash
# Installs what is missing, builds Orvane and starts orvane with the arguments given.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" >&2
build=${ORV_BUILD_DIR:-$root/build}
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  # No screen: run unattended on the offscreen platform.
  export QT_QPA_PLATFORM=offscreen
fi
exec "$build/bin/orvane" "$@"
