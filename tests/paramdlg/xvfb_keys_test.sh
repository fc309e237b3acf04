#!/bin/sh
# The dialog's keys and clipboard on a real X server (Xvfb), through the host
# tool's "edit": the table of key sequences both toolkits run
# (dialog_keys.txt), each row checking whether the settings file changed;
# then a block selected by Shift+arrows (and, in Qt, by the mouse) and
# copied, and a spreadsheet's block pasted, read back with xclip. With
# --wine the tool is zonepricer.exe and the dialog the Win32 one, under a
# Russian Wine (decimal comma), whose clipboard is the X server's.
#
#   xvfb_keys_test.sh [--wine] ZONEPRICER KEY_TABLE   (exits 77 when a program is missing)
set -eu

wine=""
if [ "$1" = "--wine" ]; then
  wine=wine
  shift
fi
tool="$1"
table="$2"
. "$(dirname "$0")/../support/xvfb.sh"
. "$(dirname "$0")/../support/dialog_script.sh"
skip_without Xvfb xdotool xclip $wine
if [ ! -f "$tool" ]; then
  echo "SKIP: no host tool at $tool"
  exit 77
fi

folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
settings="$folder/ZonePricer.ini"
# The user's decimal separator: a comma under the Russian Wine.
d=.
[ -n "$wine" ] && d=,
write_settings() {
  write_example_settings "$settings" "$d"
  cp "$settings" "$folder/before.ini"
}

# Our own server.
start_xvfb "$folder"
DISPLAY="$display"
export DISPLAY
unset QT_QPA_PLATFORM WAYLAND_DISPLAY WAYLAND_SOCKET || true
export LC_ALL=C
settings_folder="$folder"
if [ -n "$wine" ]; then
  export LC_ALL=ru_RU.UTF-8
  # Wine's clipboard lives in the desktop process of the running
  # wineserver, on the display that process was started on: wait until the
  # server left by an earlier test has gone, so that ours starts on this
  # display, and end it before this display goes away. The test runs alone
  # (RUN_SERIAL), so no other test's Wine is ended with it.
  wineserver -w 2>/dev/null || true
  trap 'wineserver -k 2>/dev/null || true; kill "$xvfb" 2>/dev/null || true; rm -rf "$folder"' EXIT
  settings_folder=$(winepath -w "$folder")
fi

pid=""
window=""
open_dialog() {
  $wine "$tool" edit --settings "$settings_folder" >"$folder/output.txt" 2>&1 &
  pid=$!
  window=""
  tries=0
  while [ -z "$window" ] && [ "$tries" -lt 300 ]; do
    if [ -n "$wine" ]; then
      # Wine's X windows carry no process id of ours; the caption is the dialog's.
      window=$(xdotool search --onlyvisible --name 'Параметры' 2>/dev/null | head -n 1 || true)
    else
      # The tool's window or that of the dialog's own process, its child.
      window=$(for owner in "$pid" $(pgrep -P "$pid" || true); do
                 xdotool search --onlyvisible --pid "$owner" 2>/dev/null || true
               done | head -n 1)
    fi
    tries=$((tries + 1))
    [ -n "$window" ] || sleep 0.1
  done
  if [ -z "$window" ]; then
    echo "the dialog never appeared: $(cat "$folder/output.txt")" >&2
    kill "$pid" 2>/dev/null || true
    exit 1
  fi
  # No window manager: give the window the input focus directly.
  xdotool windowfocus --sync "$window"
  sleep 0.2
}

# Waits for the tool; false when the dialog is still open.
dialog_closed() {
  if ! wait_gone "$pid" 150; then
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    return 1
  fi
  wait "$pid" || true
  return 0
}

value() { ini_value "$settings" "$@"; }  # value SECTION KEY

fail=0
rows=0
while IFS='|' read -r name keys expected; do
  case "$name" in '' | '#'*) continue ;; esac
  rows=$((rows + 1))
  write_settings
  open_dialog
  xdotool type --delay 20 "7"
  # shellcheck disable=SC2086  # one argument per key
  xdotool key --delay 50 $keys
  if ! dialog_closed; then
    echo "FAIL: $name ($keys): the dialog did not close" >&2
    fail=1
    continue
  fi
  [ -n "$wine" ] && sleep 0.3  # Wine lets the file go a moment after the window
  if [ "$expected" = saved ]; then
    if [ "$(value Area1 MarkPrice)" != 7 ]; then
      echo "FAIL: $name ($keys): expected OK, the file holds MarkPrice=$(value Area1 MarkPrice)" >&2
      fail=1
    fi
  elif ! cmp -s "$settings" "$folder/before.ini"; then
    echo "FAIL: $name ($keys): expected Cancel, the file changed" >&2
    fail=1
  fi
  echo "$name: $expected"
done <"$table"
if [ "$rows" -lt 5 ]; then
  echo "FAIL: only $rows rows in $table" >&2
  fail=1
fi

check_clipboard() {  # check_clipboard WHAT EXPECTED
  # Wine hands its clipboard to X a moment after the key: on a busy machine
  # that moment is long, so wait for the text rather than a fixed time.
  tries=0
  actual=$(xclip -o -selection clipboard 2>/dev/null || true)
  while [ "$actual" != "$2" ] && [ "$tries" -lt 100 ]; do
    tries=$((tries + 1))
    sleep 0.1
    actual=$(xclip -o -selection clipboard 2>/dev/null || true)
  done
  if [ "$actual" != "$2" ]; then
    echo "FAIL: $1: the clipboard holds '$actual', expected '$2'" >&2
    fail=1
  else
    echo "$1: copied"
  fi
}
tab=$(printf '\t')

# Shift+arrows select a block; Ctrl+C and Ctrl+Insert copy its shown texts.
write_settings
open_dialog
xdotool key --delay 50 shift+Down shift+Down shift+Right ctrl+c
sleep 0.3
# Wine hands its CRLF rows to X with LF, the X clipboard's line end.
check_clipboard "a 2 x 3 block by Shift+arrows" \
  "1${d}50${tab}2${d}50
1${d}00${tab}2${d}40
0${d}80${tab}1${d}90"
printf 'x' | xclip -i -selection clipboard
xdotool key --delay 50 ctrl+Insert
sleep 0.3
check_clipboard "the same by Ctrl+Insert" \
  "1${d}50${tab}2${d}50
1${d}00${tab}2${d}40
0${d}80${tab}1${d}90"
# The Win32 dialog's drag is tested with its own mouse messages: here the
# window's frame, drawn by Wine, would move the cells.
if [ -z "$wine" ]; then
# A drag from column 1's Price1 to column 2's Price3 (cell centres in the
# window: columns from x = 2 + 1, 163 and 70 pixels wide; rows from y = 3,
# 21 pixels high).
xdotool mousemove --window "$window" 200 55 mousedown 1
xdotool mousemove --window "$window" 240 80 mousemove --window "$window" 260 100 mouseup 1
xdotool key --delay 50 ctrl+c
sleep 0.3
check_clipboard "a 2 x 3 block by a mouse drag" \
  "1.00${tab}2.40
0.80${tab}1.90
0.60${tab}1.50"
fi
xdotool key Escape
dialog_closed || { echo "FAIL: Escape did not close the dialog" >&2; fail=1; }

# A spreadsheet's block of three rows and two columns: CRLF, a line end after
# the last row, a quoted cell. It lands from the current cell; OK saves it.
write_settings
printf '4\t5\r\n"6,5"\t7\r\n8\t9\r\n' | xclip -i -selection clipboard
open_dialog
xdotool key --delay 50 Down ctrl+v
# Wine reads the X selection asynchronously: let the paste land before OK.
sleep 1
xdotool key Return
dialog_closed || { echo "FAIL: the dialog did not close after the paste" >&2; fail=1; }
[ -n "$wine" ] && sleep 0.3
for check in Area1:Price1:4 Area2:Price1:5 "Area1:Price2:6${d}5" Area2:Price2:7 Area1:Price3:8 \
             Area2:Price3:9 "Area1:MarkPrice:1${d}5" "Area2:PriceWE:1${d}2" Parameters:Col1label:Local; do
  section=${check%%:*}
  rest=${check#*:}
  key=${rest%%:*}
  expected=${rest#*:}
  if [ "$(value "$section" "$key")" != "$expected" ]; then
    echo "FAIL: after the paste [$section] $key is '$(value "$section" "$key")', expected '$expected'" >&2
    fail=1
  fi
done
[ "$fail" -eq 0 ] && echo "the pasted block is in the file"

if [ "$fail" -ne 0 ]; then
  cat "$settings" >&2
  exit 1
fi
