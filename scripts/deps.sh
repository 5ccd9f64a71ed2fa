#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing RovEVU need.
# Idempotent: packages already present are not fetched again.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-multimedia-dev libssl-dev libgtest-dev
  libgif-dev qt6-image-formats-plugins
  python3 python3-pyftpdlib vsftpd
  curl lftp xvfb xauth openssl python3-openssl
  xdg-utils shared-mime-info
  dbus-daemon python3-dbusmock
  libzip-dev desktop-file-utils dpkg-dev fakeroot lintian file xdotool
  zip unzip libarchive-tools
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "deps: all packages present"
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi
echo "deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
