#!/usr/bin/env bash
# scripts/fuzz.sh builds with clang: every source of that build (the
# libraries, the GUI library, the program and the fuzz targets) must be
# standard C++17 that clang takes as well as gcc. This configures the same
# build, makes its precompiled headers and checks each source's syntax;
# nothing is compiled to code, linked or fuzzed.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${TAVORIN_CLANG_BUILD_DIR:-build-fuzz}
CC=clang CXX=clang++ cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTAVORIN_FUZZ=ON -DTAVORIN_BUILD_TESTS=OFF -DTAVORIN_BUILD_BENCH=OFF >/dev/null
mapfile -t headers < <(ninja -C "$build_dir" -t targets all | sed -n 's/^\([^:]*cmake_pch\.hxx\.pch\):.*/\1/p')
ninja -C "$build_dir" "${headers[@]}" >/dev/null
python3 scripts/clang-syntax-check.py "$build_dir" "${TAVORIN_CLANG_CHECK_JOBS:-$(nproc)}"
