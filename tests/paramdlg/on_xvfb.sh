#!/bin/sh
# Runs a command on an X server of its own (Xvfb on a display it picks
# itself, as xvfb_edit_test.sh starts it), with Qt on its X11 platform.
#
#   on_xvfb.sh COMMAND [ARGUMENTS...]     (exits 77 when Xvfb is missing)
set -eu
if ! command -v Xvfb >/dev/null 2>&1; then
  echo "SKIP: Xvfb is not installed"
  exit 77
fi
folder=$(mktemp -d)
Xvfb -displayfd 3 -noreset -screen 0 1024x768x24 -nolisten tcp 3>"$folder/display" \
  2>"$folder/xvfb.log" &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; rm -rf "$folder"' EXIT
tries=0
while [ ! -s "$folder/display" ] && [ "$tries" -lt 100 ]; do
  tries=$((tries + 1))
  sleep 0.1
done
if [ ! -s "$folder/display" ]; then
  echo "Xvfb did not start: $(cat "$folder/xvfb.log")" >&2
  exit 1
fi
DISPLAY=":$(cat "$folder/display")" QT_QPA_PLATFORM=xcb "$@"
