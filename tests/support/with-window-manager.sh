#!/usr/bin/env bash
# Runs a command under a window manager (openbox) on the display in DISPLAY.
# A window manager places a window when it maps it, after the toolkit has
# shown it, and may place it elsewhere than the program asked: the windows
# of such a run are placed as on a user's desktop.
set -u
if ! command -v openbox >/dev/null; then
  echo "openbox is not installed (scripts/install-deps.sh)" >&2
  exit 1
fi
wm_dir=$(mktemp -d)
# The start-up command runs once the manager has taken the display.
openbox --sm-disable --startup "touch $wm_dir/ready" >"$wm_dir/log" 2>&1 &
wm_pid=$!
trap 'kill "$wm_pid" 2>/dev/null; wait "$wm_pid" 2>/dev/null; rm -rf "$wm_dir"' EXIT
for _ in $(seq 300); do
  [ -e "$wm_dir/ready" ] && break
  if ! kill -0 "$wm_pid" 2>/dev/null; then
    break
  fi
  sleep 0.1
done
if [ ! -e "$wm_dir/ready" ]; then
  echo "openbox did not start:" >&2
  cat "$wm_dir/log" >&2
  exit 1
fi
"$@"
