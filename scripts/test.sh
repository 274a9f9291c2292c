#!/usr/bin/env bash
# Installs what is missing, builds the libraries and the program with
# AddressSanitizer and UndefinedBehaviorSanitizer (the GUI library and the
# tests' own sources with AddressSanitizer only), checks that clang takes the
# fuzz build's sources, and runs the tests. No test runs a benchmark: they
# are built by hand (-DTAVORIN_BUILD_BENCH=ON, the default).
#   TAVORIN_SANITIZE=OFF scripts/test.sh   builds without the sanitizers
# Line tables (-g1) are all the sanitizers' reports need and compile a
# quarter faster than full debug information.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh

build_dir=${TAVORIN_TEST_BUILD_DIR:-build-test}
jobs=$(nproc)
cmake -S . -B "$build_dir" -G Ninja \
  -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS_DEBUG=-g1 \
  -DTAVORIN_SANITIZE="${TAVORIN_SANITIZE:-ON}" \
  -DTAVORIN_BUILD_TESTS=ON \
  -DTAVORIN_BUILD_BENCH=OFF
cmake --build "$build_dir" --parallel "$jobs"

# The fuzz build's sources, checked with clang (syntax only).
./scripts/clang-check.sh

# The GUI test shards start virtual displays of their own
# (tests/support/with-display.sh).
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:strict_string_checks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
ctest --test-dir "$build_dir" --output-on-failure --parallel "$jobs"
