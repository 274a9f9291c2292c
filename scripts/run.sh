#!/usr/bin/env bash
# Installs what is missing, builds the suite and starts TavorinStudio.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh

build_dir=${TAVORIN_BUILD_DIR:-build}
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVORIN_BUILD_TESTS=OFF -DTAVORIN_BUILD_BENCH=OFF
cmake --build "$build_dir" --parallel "$(nproc)"

# The program finds its resource archive (tavorin.xrs) next to itself.
exec "$build_dir/TavorinStudio" "$@"
