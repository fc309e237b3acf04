#!/bin/sh
# Writes a call file of CALLS random calls (header date,start,duration,zone;
# zone prices 1.5, 2.5 and 3.7, which the example tariff prices by column 1,
# column 2 and neither) to standard output, the same for the same SEED.
# Usage: bench/generate_calls.sh CALLS [SEED]
awk -v n="$1" -v seed="${2:-42}" 'BEGIN {
  srand(seed); print "date,start,duration,zone"
  for (i = 0; i < n; i++) {
    zone = (rand() < 0.45) ? "1.5" : (rand() < 0.9 ? "2.5" : "3.7")
    printf "%d,%d,%d,%s\n", 45000 + int(rand() * 60), int(rand() * 86400), int(rand() * 1800), zone
  }
}'
