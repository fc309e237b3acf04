# An X server of a test script's own, for the scripts that show windows;
# sourced, POSIX sh.

# skip_without PROGRAM...: ends the script as skipped (77) when a program
# is not installed.
skip_without() {
  for program in "$@"; do
    if ! command -v "$program" >/dev/null 2>&1; then
      echo "SKIP: $program is not installed"
      exit 77
    fi
  done
}

# start_xvfb FOLDER: starts Xvfb on a display number it picks itself
# (-displayfd), so that other X servers started at the same moment cannot
# take it; it writes the number once it accepts connections. -noreset: by
# default the server resets when its last client leaves, such as a display
# probe just before the dialog connects; with other X servers starting
# beside it, that connection was now and then refused ("could not connect to
# display"). Sets xvfb (the server's process id) and display (":N"); the
# script's exit trap becomes one that ends the server and removes FOLDER.
# Ends the script when the server does not start.
start_xvfb() {
  xvfb_folder="$1"
  Xvfb -displayfd 3 -noreset -screen 0 1024x768x24 -nolisten tcp 3>"$xvfb_folder/display" \
    2>"$xvfb_folder/xvfb.log" &
  xvfb=$!
  trap 'kill "$xvfb" 2>/dev/null || true; rm -rf "$xvfb_folder"' EXIT
  tries=0
  while [ ! -s "$xvfb_folder/display" ] && [ "$tries" -lt 100 ]; do
    tries=$((tries + 1))
    sleep 0.1
  done
  if [ ! -s "$xvfb_folder/display" ]; then
    echo "Xvfb did not start: $(cat "$xvfb_folder/xvfb.log")" >&2
    exit 1
  fi
  display=":$(cat "$xvfb_folder/display")"
}

# visible_window PID: the first visible window on $DISPLAY of process PID or
# of one of its children (the dialog's own process); nothing when there is
# none.
visible_window() {
  for owner in "$1" $(pgrep -P "$1" || true); do
    xdotool search --onlyvisible --pid "$owner" 2>/dev/null || true
  done | head -n 1
}

# await_window PID FILE...: waits up to 30 seconds, while the process lives,
# for its visible_window and sets window to it. When none appears it ends the
# process and the script (1), showing the FILEs (the process's output).
await_window() {
  window=""
  tries=0
  while [ -z "$window" ] && [ "$tries" -lt 300 ] && kill -0 "$1" 2>/dev/null; do
    window=$(visible_window "$1")
    tries=$((tries + 1))
    [ -n "$window" ] || sleep 0.1
  done
  if [ -z "$window" ]; then
    echo "the dialog never appeared" >&2
    kill "$1" 2>/dev/null || true
    shift
    cat "$@" >&2
    exit 1
  fi
}
