#!/usr/bin/env bash
# Fuzzes one target (tests/fuzz/<target>.cpp) with libFuzzer for a while.
#   scripts/fuzz.sh foundation_readers 60
# New inputs are kept in build-fuzz/corpus/<target>; copy the interesting
# ones into tests/fuzz/corpus/<target> to replay them in every test run.
set -euo pipefail
cd "$(dirname "$0")/.."

target=${1:?usage: scripts/fuzz.sh <target> [seconds]}
seconds=${2:-60}

./scripts/install-deps.sh
if ! command -v clang++ >/dev/null; then
  echo "clang++ is needed for fuzzing (apt-get install clang libclang-rt-dev)" >&2
  exit 1
fi

build_dir=build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTAVORIN_FUZZ=ON -DTAVORIN_BUILD_TESTS=OFF -DTAVORIN_BUILD_BENCH=OFF
cmake --build "$build_dir" --target "fuzz_$target" --parallel "$(nproc)"

# Absolute paths: a target may change its working directory while it runs.
corpus="$PWD/$build_dir/corpus/$target"
mkdir -p "$corpus"
"$build_dir/tests/fuzz/fuzz_$target" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$PWD/" \
  "$corpus" "$PWD/tests/fuzz/corpus/$target"
