#!/usr/bin/env bash
# Configures and builds RovEVU into build/ (Release with debug info).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${ROVEVU_BUILD_DIR:-$ROOT/build}"
echo "build: configuring in $BUILD"
LAUNCHER=()
if command -v ccache >/dev/null 2>&1; then
  # Reuses objects between build folders and work trees when ccache is installed.
  LAUNCHER=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${LAUNCHER[@]}" >/dev/null
echo "build: compiling"
cmake --build "$BUILD" -j "$(nproc)"
