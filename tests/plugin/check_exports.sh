#!/bin/sh
# The plug-in must export exactly its three functions, and link no GUI library.
set -eu
lib="$1"
exports=$(nm -D --defined-only "$lib" | awk '{print $NF}' | sort | tr '\n' ' ')
if [ "$exports" != "CalcPrice Init SetParams " ]; then
  echo "unexpected dynamic symbols in $lib: $exports" >&2
  exit 1
fi
needed=$(readelf -d "$lib" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | tr '\n' ' ')
case "$needed" in
  *Qt*|*libX*|*xcb*|*wayland*|*GL*)
    echo "$lib links a GUI library: $needed" >&2
    exit 1 ;;
esac
echo "exports: $exports; needs: $needed"
