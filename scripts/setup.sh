#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Orvane need, when missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config git
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev
  libpcre2-dev zlib1g-dev libssl-dev libcurl4-openssl-dev libacl1-dev libattr1-dev
  gettext libgtest-dev libgmock-dev libbenchmark-dev clang lld
  p7zip-full zip unzip gzip pigz openssl curl attr acl rsync time
  python3 python3-pyftpdlib python3-openssl python3-aiosmtpd
  desktop-file-utils poppler-utils dbus libxml2-utils
  xvfb xdotool libxcb-cursor0 openbox trayer x11-apps x11-utils
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
