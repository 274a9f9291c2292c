#!/usr/bin/env bash
# Installs what is missing, builds and runs the tests in two trees:
#   build-test      the libraries with their own tests, under AddressSanitizer
#                   and UndefinedBehaviorSanitizer (the tests' own sources are
#                   not instrumented: the code under test is);
#   build-test-gui  the GUI library, the program and the GUI's tests, without
#                   the sanitizers: in a GUI test nearly every allocation is the
#                   toolkit's, and the address checker's allocator alone took
#                   two fifths of those tests' time.
# It also checks that clang takes the fuzz build's sources. No test runs a
# benchmark: they are built by hand (-DTAVORIN_BUILD_BENCH=ON, the default).
#   TAVORIN_SANITIZE=OFF scripts/test.sh   builds the libraries' tests without
#                                          the sanitizers too
# Line tables (-g1) are all the sanitizers' reports need and compile a
# quarter faster than full debug information.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh

core_dir=${TAVORIN_TEST_BUILD_DIR:-build-test}
gui_dir=${core_dir}-gui
jobs=$(nproc)
common=(-G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DTAVORIN_BUILD_TESTS=ON
        -DTAVORIN_BUILD_BENCH=OFF)
cmake -S . -B "$core_dir" "${common[@]}" -DTAVORIN_SANITIZE="${TAVORIN_SANITIZE:-ON}" \
  -DTAVORIN_BUILD_GUI=OFF -DTAVORIN_BUILD_CORE_TESTS=ON
cmake -S . -B "$gui_dir" "${common[@]}" -DTAVORIN_SANITIZE=OFF \
  -DTAVORIN_BUILD_GUI=ON -DTAVORIN_BUILD_CORE_TESTS=OFF
cmake --build "$core_dir" --parallel "$jobs"
cmake --build "$gui_dir" --parallel "$jobs"

# The fuzz build's sources, checked with clang (syntax only).
./scripts/clang-check.sh

# The GUI test shards start virtual displays of their own
# (tests/support/with-display.sh).
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:strict_string_checks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
status=0
ctest --test-dir "$core_dir" --output-on-failure --parallel "$jobs" || status=$?
ctest --test-dir "$gui_dir" --output-on-failure --parallel "$jobs" || status=$?
exit "$status"
