#!/bin/sh
# Runs a command on an X server of its own (Xvfb on a display it picks
# itself, as tests/support/xvfb.sh starts it), with Qt on its X11 platform.
#
#   on_xvfb.sh COMMAND [ARGUMENTS...]     (exits 77 when Xvfb is missing)
set -eu
. "$(dirname "$0")/../support/xvfb.sh"
skip_without Xvfb
folder=$(mktemp -d)
start_xvfb "$folder"
DISPLAY="$display" QT_QPA_PLATFORM=xcb "$@"
