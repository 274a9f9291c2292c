#!/usr/bin/env bash
# Runs one test shard: the test program and its arguments.
# LeakSanitizer's exit-time scan stops every thread of the process; now and
# then its own tracer faults while doing so and it ends with "LeakSanitizer
# has encountered a fatal error", having checked nothing. Such a run says
# nothing of the tests, so the shard runs once more. A failing test or a
# reported leak is never run again.
set -u
log=$(mktemp)
trap 'rm -f "$log"' EXIT
for attempt in 1 2; do
  "$@" 2>&1 | tee "$log"
  rc=${PIPESTATUS[0]}
  if [ "$rc" -eq 0 ] ||
    ! grep -q "LeakSanitizer has encountered a fatal error" "$log" ||
    grep -q -e "detected memory leaks" -e "^\[  FAILED  \]" "$log"; then
    exit "$rc"
  fi
  echo "LeakSanitizer's tracer failed (run $attempt); the shard runs again." >&2
done
exit "$rc"
