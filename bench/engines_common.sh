# What the engine benchmarks share (sourced by price_vs_engines.sh and
# compare_vs_engines.sh): the tie-prone tariff, timing in medians of rounds,
# and DuckDB through npm's @duckdb/node-api (installed into the build folder
# on first use) and its timed runs.

# Writes the tie-prone tariff (rates in eighths, 30-second steps, so many
# costs end in exactly half a hundredth) to $1/ZonePricer.ini.
write_tie_prone_tariff() {
  cat > "$1/ZonePricer.ini" <<'INI'
[Parameters]
Col1label=City
Col2label=Long distance
TimeBoundary1=8
TimeBoundary2=20
TimeBoundary3=23
RoundPeriod=30

[Area1]
MarkPrice=1.5
PriceWE=0.125
Price1=1.125
Price2=0.875
Price3=0.625

[Area2]
MarkPrice=2.5
PriceWE=0.375
Price1=2.375
Price2=1.875
Price3=1.625
INI
}

now() { date +%s.%N; }
seconds() { mawk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", b - a }'; }
ratio() { mawk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
# The median of the numbers on standard input, one a line.
median() { sort -n | mawk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
# Runs "$@" with standard output to the new file $out and prints its seconds;
# exit status 1 (done, with findings) counts as done.
timed() { rm -f "$out"; local t0; t0=$(now); "$@" > "$out" || [ $? -eq 1 ]; echo "$(seconds "$t0" "$(now)")"; }

# Prints the folder whose node_modules holds @duckdb/node-api, installing it
# into $1/bench-node first if need be; nothing when npm cannot.
duckdb_folder() {
  local duck="$1/bench-node"
  if [ ! -d "$duck/node_modules/@duckdb/node-api" ] && command -v npm >/dev/null; then
    mkdir -p "$duck"
    npm install --prefix "$duck" --no-audit --no-fund --silent @duckdb/node-api >/dev/null 2>&1 || true
  fi
  [ -d "$duck/node_modules/@duckdb/node-api" ] && echo "$duck"
  return 0
}

# duck_timed SQL IN OUT: runs the script's $work/duckdb.js with the DuckDB of
# $duck (see duckdb_folder) on SQL and the call file IN, writing the new file
# OUT, and prints its seconds.
duck_timed() {
  rm -f "$3"
  local t0
  t0=$(now)
  NODE_PATH="$duck/node_modules" node "$work/duckdb.js" "$1" "$2" "$3"
  echo "$(seconds "$t0" "$(now)")"
}
