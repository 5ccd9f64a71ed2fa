#!/usr/bin/env bash
# Configures and builds RovEVU into build/ (Release with debug info).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${ROVEVU_BUILD_DIR:-$ROOT/build}"
echo "build: configuring in $BUILD"
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
echo "build: compiling"
cmake --build "$BUILD" -j "$(nproc)"
