#!/usr/bin/env bash
# Runs a command on a virtual display of its own: a free display number,
# gone when the command ends. Each GUI test entry gets one: on a shared
# display a popup menu of one would grab the pointer from another running
# beside it.
set -u
xvfb_dir=$(mktemp -d)
mkfifo "$xvfb_dir/display"
# Xvfb names the display number once it accepts clients.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$xvfb_dir/display" 2>"$xvfb_dir/log" &
xvfb_pid=$!
trap 'kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; rm -rf "$xvfb_dir"' EXIT
if ! read -r display_number <"$xvfb_dir/display"; then
  echo "Xvfb did not start:" >&2
  cat "$xvfb_dir/log" >&2
  exit 1
fi
export DISPLAY=":$display_number"
"$@"
