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
#
# The steps overlap where one leaves cores idle: a fifth of the GUI tests'
# time goes to waiting on their displays and simulated devices, and the
# builds wait on precompiled headers and link steps. The GUI tree builds
# while the libraries' tests run, and the clang check runs throughout; both
# at a lower priority, so that they take only the time the tests and the
# first build leave over and barely slow them.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh

core_dir=${TAVORIN_TEST_BUILD_DIR:-build-test}
gui_dir=${core_dir}-gui
jobs=$(nproc)
logs=$(mktemp -d)
# The steps that run beside the others end with this script, with all their
# processes.
background=()
stop_tree() {
  local child
  for child in $(ps -o pid= --ppid "$1"); do
    stop_tree "$child"
  done
  kill "$1" 2>/dev/null || true
}
trap 'for pid in "${background[@]}"; do stop_tree "$pid"; done; rm -rf "$logs"' EXIT
common=(-G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DTAVORIN_BUILD_TESTS=ON
        -DTAVORIN_BUILD_BENCH=OFF)

# The fuzz build's sources, checked with clang (syntax only).
nice -n 19 ./scripts/clang-check.sh >"$logs/clang-check" 2>&1 &
clang_check=$!
background+=("$clang_check")

cmake -S . -B "$core_dir" "${common[@]}" -DTAVORIN_SANITIZE="${TAVORIN_SANITIZE:-ON}" \
  -DTAVORIN_BUILD_GUI=OFF -DTAVORIN_BUILD_CORE_TESTS=ON
cmake -S . -B "$gui_dir" "${common[@]}" -DTAVORIN_SANITIZE=OFF \
  -DTAVORIN_BUILD_GUI=ON -DTAVORIN_BUILD_CORE_TESTS=OFF
cmake --build "$core_dir" --parallel "$jobs"

nice -n 10 cmake --build "$gui_dir" --parallel "$jobs" >"$logs/gui-build" 2>&1 &
gui_build=$!
background+=("$gui_build")
echo "Building $gui_dir beside the libraries' tests; its output follows once it ends"

# Waits for a step started beside the others, prints its output and says
# whether it passed.
finish() {
  local pid=$1 log=$2 what=$3 rc=0 kept=() other
  wait "$pid" || rc=$?
  for other in "${background[@]}"; do
    [ "$other" = "$pid" ] || kept+=("$other")
  done
  background=("${kept[@]}")
  cat "$log"
  if [ "$rc" -ne 0 ]; then
    echo "$what failed" >&2
    status=$rc
  fi
  return "$rc"
}

# The GUI test shards start virtual displays of their own
# (tests/support/with-display.sh).
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:strict_string_checks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
status=0
ctest --test-dir "$core_dir" --output-on-failure --parallel "$jobs" || status=$?

if finish "$gui_build" "$logs/gui-build" "The build of $gui_dir"; then
  ctest --test-dir "$gui_dir" --output-on-failure --parallel "$jobs" || status=$?
fi
finish "$clang_check" "$logs/clang-check" "The clang check" || true
exit "$status"
