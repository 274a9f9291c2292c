#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs the tests.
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
  -DTAVORIN_BUILD_BENCH=ON
cmake --build "$build_dir" --parallel "$jobs"

# One virtual display for all GUI tests, on a free display number; it goes
# when the script ends. Xvfb names the number once it accepts clients.
xvfb_dir=$(mktemp -d)
mkfifo "$xvfb_dir/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$xvfb_dir/display" 2>"$xvfb_dir/log" &
xvfb_pid=$!
trap 'kill "$xvfb_pid" 2>/dev/null; rm -rf "$xvfb_dir"' EXIT
if ! read -r display_number <"$xvfb_dir/display"; then
  echo "Xvfb did not start:" >&2
  cat "$xvfb_dir/log" >&2
  exit 1
fi
export DISPLAY=":$display_number"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:strict_string_checks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
ctest --test-dir "$build_dir" --output-on-failure --parallel "$jobs"
