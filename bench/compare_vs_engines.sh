#!/usr/bin/env bash
# `zonepricer compare --with` against `zonepricer price` on the same call
# file, and against DuckDB doing the same comparison, paired in one run on
# this machine: LARGE generated calls (default 10 million), the tie-prone
# tariff of price_vs_engines.sh as A and, as B, another offer in eighths
# with a boundary moved. compare prices every call twice and writes only its
# report; price prices once and writes every row. DuckDB (through npm's
# @duckdb/node-api, installed into the build folder on first use) reads the
# CSV once and computes both prices with SQL CASE expressions, rounds them
# to hundredths, and counts and sums the calls that differ.
# Each pair runs ROUNDS times (default 5), one after the other, into new
# files; the medians are shown, with compare's time as a multiple of
# price's and DuckDB's as a multiple of compare's, and the calls each finds
# to differ and their total difference (compare's are exact; DuckDB's
# rounding of ties away from zero moves some of them a cent).
# Usage: [ROUNDS=N] bench/compare_vs_engines.sh [LARGE] [BUILD_DIR]
set -euo pipefail
source "$(dirname "$0")/lib.sh"
large="${1:-10000000}"
build="${2:-$root/build}"
built "$build"
needs mawk mawk
mkdir -p "$work/a" "$work/b"

source "$root/bench/engines_common.sh"
write_tie_prone_tariff "$work/a"
# B: the day rates from 7, column 1 dearer by day, column 2 cheaper by day
# and dearer at weekends.
sed -e 's/^TimeBoundary1=8$/TimeBoundary1=7/' -e 's/^Price1=1.125$/Price1=1.375/' \
    -e 's/^PriceWE=0.375$/PriceWE=0.625/' -e 's/^Price1=2.375$/Price1=2.125/' \
    "$work/a/ZonePricer.ini" > "$work/b/ZonePricer.ini"

"$root/bench/generate_calls.sh" "$large" 42 > "$work/large.csv"

# Both tariffs' prices in one scan; "date" is a day number, day 0 a Saturday.
cat > "$work/compare.sql" <<'SQL'
WITH calls AS (
  SELECT
    CASE WHEN zone = 2.5 THEN 2 WHEN zone = 1.5 THEN 1 ELSE 0 END AS col,
    ("date" % 7) IN (0, 1) AS weekend,
    start,
    ((duration + 29) // 30) * 30 / 60.0 AS minutes
  FROM read_csv('@IN@', header = true,
                columns = {'date': 'INTEGER', 'start': 'INTEGER', 'duration': 'INTEGER',
                           'zone': 'DOUBLE'})),
priced AS (
  SELECT
    round(CASE col
      WHEN 1 THEN minutes * CASE WHEN weekend THEN 0.125 WHEN start >= 28800 AND start < 72000 THEN 1.125
                                 WHEN start >= 72000 AND start < 82800 THEN 0.875 ELSE 0.625 END
      WHEN 2 THEN minutes * CASE WHEN weekend THEN 0.375 WHEN start >= 28800 AND start < 72000 THEN 2.375
                                 WHEN start >= 72000 AND start < 82800 THEN 1.875 ELSE 1.625 END
      ELSE 0 END, 2) AS a,
    round(CASE col
      WHEN 1 THEN minutes * CASE WHEN weekend THEN 0.125 WHEN start >= 25200 AND start < 72000 THEN 1.375
                                 WHEN start >= 72000 AND start < 82800 THEN 0.875 ELSE 0.625 END
      WHEN 2 THEN minutes * CASE WHEN weekend THEN 0.625 WHEN start >= 25200 AND start < 72000 THEN 2.125
                                 WHEN start >= 72000 AND start < 82800 THEN 1.875 ELSE 1.625 END
      ELSE 0 END, 2) AS b
  FROM calls)
SELECT count(*) FILTER (WHERE a <> b) AS differing, printf('%.2f', sum(b - a)) AS difference
FROM priced;
SQL

cat > "$work/duckdb.js" <<'JS'
const { DuckDBInstance } = require('@duckdb/node-api');
const fs = require('fs');
(async () => {
  const [sqlFile, input, output] = process.argv.slice(2);
  const sql = fs.readFileSync(sqlFile, 'utf8').replace('@IN@', input);
  const db = await DuckDBInstance.create(':memory:');
  const connection = await db.connect();
  const reader = await connection.runAndReadAll(sql);
  const [row] = reader.getRows();
  fs.writeFileSync(output, `${row[0]} ${row[1]}\n`);
})().catch((e) => { console.error(e.message); process.exit(1); });
JS

zp() { LC_ALL=C "$build/bin/zonepricer" "$@" 2>/dev/null; }
rounds="${ROUNDS:-5}"

duck="$(duckdb_folder "$build")"
has_duck=false
[ -n "$duck" ] && has_duck=true

: > "$work/times"
for _ in $(seq "$rounds"); do
  out="$work/priced.csv" timed zp price --settings "$work/a" "$work/large.csv" | sed 's/^/price /'
  out="$work/compared.txt" timed zp compare --settings "$work/a" --with "$work/b" "$work/large.csv" |
    sed 's/^/compare /'
  if $has_duck; then
    duck_timed "$work/compare.sql" "$work/large.csv" "$work/duck.txt" | sed 's/^/duck /'
  fi
done >> "$work/times"
of() { mawk -v k="$1" '$1 == k { print $2 }' "$work/times" | median; }
price=$(of price); compare=$(of compare)
zp_found=$(mawk '/ in all: / { sub(/;/, "", $6); print $7, $6 }' "$work/compared.txt")

printf 'zonepricer price (%s threads), %s calls:        %s s\n' "$(nproc)" "$large" "$price"
printf 'zonepricer compare --with, the same calls:      %s s   %sx the time of price\n' \
  "$compare" "$(ratio "$compare" "$price")"
printf '  calls that differ, total B - A: %s\n' "$zp_found"
if $has_duck; then
  duck_time=$(of duck)
  printf 'DuckDB, two SQL CASE prices in one scan:       %s s   zonepricer compare %sx faster\n' \
    "$duck_time" "$(ratio "$duck_time" "$compare")"
  printf '  calls that differ, total B - A: %s\n' "$(cat "$work/duck.txt")"
else
  echo "DuckDB: not measured (npm could not install @duckdb/node-api here)"
fi
