#!/usr/bin/env bash
# Cross-builds the 32-bit Windows plug-in (ZonePricer.dll) and its tests with
# mingw-w64, then runs the tests under Wine on a virtual display.
# Usage: scripts/test-windows.sh [BUILD_DIR] [extra cmake arguments...]
# Works on a fresh machine, as root, without a display.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath -m "${1:-$root/build-win32}")"  # Wine wants an absolute prefix
shift || true

"$root/scripts/setup.sh" windows

(cd "$root" && cmake --preset win32 -B "$build" "$@" >/dev/null)
cmake --build "$build" --parallel

# A Wine prefix of our own, made once per build folder. No Mono or Gecko:
# their installers would ask on a display nobody watches.
export WINEPREFIX="$build/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win32
# The user locale of the tests, unless a test sets its own: a point as the
# decimal separator, code page 1252.
export LC_ALL=en_US.UTF-8
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$WINEPREFIX"
  wineboot -i >/dev/null 2>&1
  # Windows that draw their own frame and caption: with no window manager on
  # the virtual display, screenshots would show no caption otherwise.
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
  wineserver -w
fi

status=0
xvfb-run -a -s "-screen 0 1024x768x24" \
  ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" || status=$?
wineserver -w || true
if [ -f "$build/bin/zone_pricer_dialog.png" ]; then
  echo "Screenshot of the dialog: $build/bin/zone_pricer_dialog.png"
fi
for shot in zonepricer_edit zonepricer_console; do
  [ -f "$build/bin/$shot.png" ] && echo "Screenshot of zonepricer.exe: $build/bin/$shot.png"
done
exit "$status"
