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
root="$(cd "$(dirname "$0")/.." && pwd)"
large="${1:-10000000}"
build="${2:-$root/build}"
if [ ! -x "$build/bin/zonepricer" ]; then
  "$root/scripts/build.sh" "$build" >/dev/null
fi
command -v mawk >/dev/null || { echo "compare_vs_engines.sh: mawk is missing (Debian package mawk)" >&2; exit 2; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/a" "$work/b"

cat > "$work/a/ZonePricer.ini" <<'INI'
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
cat > "$work/b/ZonePricer.ini" <<'INI'
[Parameters]
Col1label=City
Col2label=Long distance
TimeBoundary1=7
TimeBoundary2=20
TimeBoundary3=23
RoundPeriod=30

[Area1]
MarkPrice=1.5
PriceWE=0.125
Price1=1.375
Price2=0.875
Price3=0.625

[Area2]
MarkPrice=2.5
PriceWE=0.625
Price1=2.125
Price2=1.875
Price3=1.625
INI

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

now() { date +%s.%N; }
seconds() { mawk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", b - a }'; }
ratio() { mawk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
zp() { LC_ALL=C "$build/bin/zonepricer" "$@" 2>/dev/null; }
rounds="${ROUNDS:-5}"
median() { sort -n | mawk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
timed() { rm -f "$out"; local t0; t0=$(now); "$@" > "$out" || [ $? -eq 1 ]; echo "$(seconds "$t0" "$(now)")"; }

duck="$build/bench-node"
if [ ! -d "$duck/node_modules/@duckdb/node-api" ] && command -v npm >/dev/null; then
  mkdir -p "$duck"
  npm install --prefix "$duck" --no-audit --no-fund --silent @duckdb/node-api >/dev/null 2>&1 || true
fi
has_duck=false
[ -d "$duck/node_modules/@duckdb/node-api" ] && has_duck=true

: > "$work/times"
for _ in $(seq "$rounds"); do
  out="$work/priced.csv" timed zp price --settings "$work/a" "$work/large.csv" | sed 's/^/price /'
  out="$work/compared.txt" timed zp compare --settings "$work/a" --with "$work/b" "$work/large.csv" |
    sed 's/^/compare /'
  if $has_duck; then
    rm -f "$work/duck.txt"
    t0=$(now)
    NODE_PATH="$duck/node_modules" node "$work/duckdb.js" "$work/compare.sql" "$work/large.csv" \
      "$work/duck.txt"
    echo "duck $(seconds "$t0" "$(now)")"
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
