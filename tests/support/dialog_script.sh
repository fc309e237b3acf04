# What the scripts that drive the dialog through a settings file share;
# sourced, POSIX sh.

# write_example_settings FILE [SEPARATOR]: the example tariff (titles Local
# and Long distance; boundaries 8, 20, 23; 60-second steps; column 1 for
# zone 1.5, column 2 for 2.5), its decimals written with SEPARATOR (a point
# unless given).
write_example_settings() {
  example_separator="${2:-.}"
  printf '[Parameters]\nCol1label=Local\nCol2label=Long distance\nTimeBoundary1=8\nTimeBoundary2=20\nTimeBoundary3=23\nRoundPeriod=60\n[Area1]\nMarkPrice=1%s5\nPriceWE=0%s5\nPrice1=1\nPrice2=0%s8\nPrice3=0%s6\n[Area2]\nMarkPrice=2%s5\nPriceWE=1%s2\nPrice1=2%s4\nPrice2=1%s9\nPrice3=1%s5\n' \
    "$example_separator" "$example_separator" "$example_separator" "$example_separator" \
    "$example_separator" "$example_separator" "$example_separator" "$example_separator" \
    "$example_separator" >"$1"
}

# ini_value FILE SECTION KEY: the value of KEY in [SECTION], as the file
# writes it.
ini_value() {
  awk -v section="[$2]" -v key="$3" '
    { sub(/\r$/, "") }
    /^\[/ { current = $0; next }
    current == section && index($0, key "=") == 1 { print substr($0, length(key) + 2); exit }
  ' "$1"
}

# wait_gone PID TENTHS: waits up to TENTHS tenths of a second for the
# process to end; false when it is still there.
wait_gone() {
  tries=0
  while kill -0 "$1" 2>/dev/null && [ "$tries" -lt "$2" ]; do
    tries=$((tries + 1))
    sleep 0.1
  done
  ! kill -0 "$1" 2>/dev/null
}
