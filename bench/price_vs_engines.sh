#!/usr/bin/env bash
# `zonepricer price` against other ways to price a call file, paired in one
# run on this machine, on a tie-prone tariff (rates in eighths, 30-second
# steps, so many costs end in exactly half a hundredth):
#   - mawk running the same pricing as an awk script, on SMALL calls, with
#     `-j 1` (one thread);
#   - DuckDB (through npm's @duckdb/node-api, installed into the build folder
#     on first use) reading the same CSV and pricing it with a SQL CASE
#     query, on LARGE calls, with the default thread count;
#   - the I/O floor, `cat FILE > OUT`, on LARGE calls.
# Each comparison runs ROUNDS times (default 5), the two sides one after the
# other in each round, so that both meet the same load on a shared machine;
# the times shown are the medians. Every output file is new, as a user's is.
# Prints the times, the ratios (how many times faster zonepricer is; below 1
# it is slower) and, for each engine, the rows whose output differs from
# zonepricer's (zonepricer prices through the plug-in, which is exact).
# Usage: [ROUNDS=N] bench/price_vs_engines.sh [SMALL] [LARGE] [BUILD_DIR]
#        (defaults 1000000, 10000000, build/)
set -euo pipefail
source "$(dirname "$0")/lib.sh"
small="${1:-1000000}"
large="${2:-10000000}"
build="${3:-$root/build}"
built "$build"
needs mawk mawk

source "$root/bench/engines_common.sh"
write_tie_prone_tariff "$work"

generate() { "$root/bench/generate_calls.sh" "$1" 42; }
generate "$small" > "$work/small.csv"
generate "$large" > "$work/large.csv"

cat > "$work/price.awk" <<'AWK'
BEGIN { FS = ","; OFS = ","; b1 = 8 * 3600; b2 = 20 * 3600; b3 = 23 * 3600; step = 30
  mark[1] = 1.5; we[1] = 0.125; p[1,1] = 1.125; p[1,2] = 0.875; p[1,3] = 0.625
  mark[2] = 2.5; we[2] = 0.375; p[2,1] = 2.375; p[2,2] = 1.875; p[2,3] = 1.625 }
NR == 1 { print $0, "cost"; next }
{ day = $1; start = $2; dur = $3; zone = $4 + 0; col = 0
  if (zone != 0) { if (zone == mark[1]) col = 1; if (zone == mark[2]) col = 2 }
  cost = 0
  if (col) {
    period = (b1 <= start && start < b2) ? 1 : ((b2 <= start && start < b3) ? 2 : 3)
    wd = day % 7; rate = (wd == 0 || wd == 1) ? we[col] : p[col, period]
    units = int((dur + step - 1) / step); cost = units * step / 60 * rate
  }
  printf "%s,%.2f\n", $0, cost }
AWK

cat > "$work/price.sql" <<'SQL'
COPY (
  WITH calls AS (
    SELECT *,
      CASE WHEN zone = 2.5 THEN 2 WHEN zone = 1.5 THEN 1 ELSE 0 END AS col,
      ("date" % 7) IN (0, 1) AS weekend,
      CASE WHEN start >= 28800 AND start < 72000 THEN 1
           WHEN start >= 72000 AND start < 82800 THEN 2 ELSE 3 END AS period,
      ((duration + 29) // 30) * 30 / 60.0 AS minutes
    FROM read_csv('@IN@', header = true,
                  columns = {'date': 'INTEGER', 'start': 'INTEGER', 'duration': 'INTEGER',
                             'zone': 'DOUBLE'}))
  SELECT "date", start, duration, zone,
    printf('%.2f', CASE col
      WHEN 1 THEN minutes * CASE WHEN weekend THEN 0.125 WHEN period = 1 THEN 1.125
                                 WHEN period = 2 THEN 0.875 ELSE 0.625 END
      WHEN 2 THEN minutes * CASE WHEN weekend THEN 0.375 WHEN period = 1 THEN 2.375
                                 WHEN period = 2 THEN 1.875 ELSE 1.625 END
      ELSE 0 END) AS cost
  FROM calls
) TO '@OUT@' (HEADER, DELIMITER ',', QUOTE '');
SQL

cat > "$work/duckdb.js" <<'JS'
const { DuckDBInstance } = require('@duckdb/node-api');
const fs = require('fs');
(async () => {
  const [sqlFile, input, output] = process.argv.slice(2);
  const sql = fs.readFileSync(sqlFile, 'utf8').replace('@IN@', input).replace('@OUT@', output);
  const db = await DuckDBInstance.create(':memory:');
  const connection = await db.connect();
  await connection.run(sql);
})().catch((e) => { console.error(e.message); process.exit(1); });
JS

# Rows of $2 that differ from the same row of $1 (both with a header).
differing() { paste -d'|' "$1" "$2" | mawk -F'|' '$1 != $2' | wc -l; }
zp() { LC_ALL=C "$build/bin/zonepricer" price --settings "$work" "$@" 2>/dev/null; }

rounds="${ROUNDS:-5}"

: > "$work/times"
for _ in $(seq "$rounds"); do
  out="$work/zp-small.csv" timed zp -j 1 "$work/small.csv" | sed 's/^/zp_small /'
  out="$work/awk-small.csv" timed env LC_ALL=C mawk -f "$work/price.awk" "$work/small.csv" |
    sed 's/^/awk_small /'
  out="$work/zp-large.csv" timed zp "$work/large.csv" | sed 's/^/zp_large /'
  out="$work/cat-large.csv" timed cat "$work/large.csv" | sed 's/^/cat_large /'
done >> "$work/times"
of() { mawk -v k="$1" '$1 == k { print $2 }' "$work/times" | median; }
zp_small=$(of zp_small); awk_small=$(of awk_small); zp_large=$(of zp_large); cat_large=$(of cat_large)

printf 'zonepricer price -j 1, %s calls: %s s\n' "$small" "$zp_small"
printf 'mawk, same pricing:     %s s   zonepricer %sx faster; rows that differ: %s\n' \
  "$awk_small" "$(ratio "$awk_small" "$zp_small")" "$(differing "$work/zp-small.csv" "$work/awk-small.csv")"
printf 'zonepricer price (%s threads), %s calls: %s s\n' "$(nproc)" "$large" "$zp_large"
printf 'I/O floor (cat FILE > OUT): %s s   zonepricer takes %sx the floor\n' \
  "$cat_large" "$(ratio "$zp_large" "$cat_large")"

duck="$(duckdb_folder "$build")"
if [ -n "$duck" ]; then
  for _ in $(seq "$rounds"); do
    out="$work/zp-large.csv" timed zp "$work/large.csv" | sed 's/^/zp_large2 /'
    duck_timed "$work/price.sql" "$work/large.csv" "$work/duck-large.csv" | sed 's/^/duck_large /'
  done >> "$work/times"
  zp_large=$(of zp_large2); duck_large=$(of duck_large)
  printf 'DuckDB, SQL CASE, %s calls: %s s   zonepricer %sx faster; rows that differ: %s\n' \
    "$large" "$duck_large" "$(ratio "$duck_large" "$zp_large")" \
    "$(differing "$work/zp-large.csv" "$work/duck-large.csv")"
else
  echo "DuckDB: not measured (npm could not install @duckdb/node-api here)"
fi
