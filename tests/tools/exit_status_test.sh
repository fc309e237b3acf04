#!/bin/sh
# The host tool's exit statuses and messages, in English and in Russian:
# usage errors name the word at fault, price and call report settings
# problems before pricing, output failures exit 3.
#   0 success; 1 done with warnings; 2 nothing done; 3 output or save failed.
# Usage: exit_status_test.sh ZONEPRICER SOURCE_DIR
set -u
tool="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
src="$2"
. "$(dirname "$0")/../support/checks.sh"
unset LANG LANGUAGE LC_ALL LC_MESSAGES

ex="$src/examples"
call="--date 2023-03-15 --start 08:00:00 --duration 61 --zone 1.5"
printf 'date,start,duration,zone\n2023-03-15,08:00:00,61,1.5\n2023-03-15,8am,61,1.5\n' >"$work/bad_row.csv"

# run LANGUAGE ARGS...: the tool under LC_ALL=C.UTF-8, in the language
# LANGUAGE names (empty: English); sets rc, and the first line of standard
# error (of standard output when standard error is empty) in $first.
run() {
  language="$1"
  shift
  if [ -n "$language" ]; then
    LANGUAGE="$language" LC_ALL=C.UTF-8 "$tool" "$@" >"$work/out" 2>"$work/err" <"$work/bad_row.csv"
  else
    LC_ALL=C.UTF-8 "$tool" "$@" >"$work/out" 2>"$work/err" <"$work/bad_row.csv"
  fi
  rc=$?
  if [ -s "$work/err" ]; then first=$(head -n 1 "$work/err"); else first=$(head -n 1 "$work/out"); fi
}

# row STATUS ENGLISH RUSSIAN ARGS...: the first line starts with ENGLISH,
# and with RUSSIAN under LANGUAGE=ru; the status is the same in both.
row() {
  status="$1" english="$2" russian="$3"
  shift 3
  for language in "" ru; do
    expected="$english"
    [ -n "$language" ] && expected="$russian"
    run "$language" "$@"
    what="[${language:-en}] zonepricer $*"
    [ "$rc" -eq "$status" ] || fail "$what: exit $rc, expected $status: $first"
    case "$first" in
      "$expected"*) ;;
      *) fail "$what: '$first' does not start with '$expected'" ;;
    esac
  done
}

# Usage errors: the word at fault, what was expected.
row 2 'zonepricer: unknown command "prcie"; did you mean "price"?' \
      'zonepricer: неизвестная команда «prcie»; может быть, «price»?' prcie
row 2 'zonepricer: unknown command "frobnicate"' 'zonepricer: неизвестная команда «frobnicate»' frobnicate
row 2 'zonepricer: no command given: expected one of price, compare, call, edit, check' \
      'zonepricer: не задана команда: ожидается одна из price, compare, call, edit, check'
row 2 'zonepricer: unknown option "--verbose": expected a command first' \
      'zonepricer: неизвестный параметр «--verbose»: сначала ожидается команда' --verbose
row 2 'zonepricer: bad --date "15/03/2023": expected YYYY-MM-DD, DD.MM.YYYY or a day number' \
      'zonepricer: неверный --date «15/03/2023»: ожидается ГГГГ-ММ-ДД, ДД.ММ.ГГГГ или номер дня' \
      call --settings "$ex" --date 15/03/2023 --start 08:00:00 --duration 61 --zone 1.5
row 2 'zonepricer: bad --start "8am": expected HH:MM:SS or seconds after midnight' \
      'zonepricer: неверный --start «8am»: ожидается ЧЧ:ММ:СС или секунды после полуночи' \
      call --settings "$ex" --date 2023-03-15 --start 8am --duration 61 --zone 1.5
row 2 'zonepricer: bad --duration "1.5": expected whole seconds' \
      'zonepricer: неверный --duration «1.5»: ожидается целое число секунд' \
      call --settings "$ex" --date 2023-03-15 --start 08:00:00 --duration 1.5 --zone 1.5
row 2 'zonepricer: bad --zone "1,5,0": expected a decimal, such as 1.5 or 1,5' \
      'zonepricer: неверный --zone «1,5,0»: ожидается десятичное число, например 1.5 или 1,5' \
      call --settings "$ex" --date 2023-03-15 --start 08:00:00 --duration 61 --zone 1,5,0
row 2 'zonepricer: unknown option "--dat" for call; did you mean "--date"?' \
      'zonepricer: неизвестный параметр «--dat» для call; может быть, «--date»?' \
      call --settings "$ex" --dat 2023-03-15 --start 08:00:00 --duration 61 --zone 1.5
row 2 'zonepricer: unknown option "--frob" for call (see zonepricer call --help)' \
      'zonepricer: неизвестный параметр «--frob» для call (см. zonepricer call --help)' \
      call --settings "$ex" --frob $call
row 2 'zonepricer: call needs --zone PRICE' 'zonepricer: для call нужен --zone ЦЕНА' \
      call --settings "$ex" --date 2023-03-15 --start 08:00:00 --duration 61
row 2 'zonepricer: price needs --settings DIR' 'zonepricer: для price нужен --settings ПАПКА' price
row 2 'zonepricer: --settings takes exactly one value' \
      'zonepricer: --settings принимает ровно одно значение' call --settings
row 2 'zonepricer: --settings takes exactly one value' \
      'zonepricer: --settings принимает ровно одно значение' check --settings "$ex" --settings "$ex"
row 2 'zonepricer: unexpected argument "more.csv" for price' \
      'zonepricer: лишний аргумент «more.csv» для price' price --settings "$ex" calls.csv more.csv
row 2 'zonepricer: bad --format "xml": expected text or json' \
      'zonepricer: неверный --format «xml»: ожидается text или json' check --settings "$ex" --format xml
row 2 "zonepricer: bad --settings \"$ex/calls.csv\": it names a file; expected the folder" \
      "zonepricer: неверный --settings «$ex/calls.csv»: это файл; ожидается папка" \
      call --settings "$ex/calls.csv" $call
row 2 'zonepricer: compare needs either --with DIR or --billed COLUMN' \
      'zonepricer: для compare нужен либо --with ПАПКА, либо --billed СТОЛБЕЦ' \
      compare --settings "$ex" "$ex/calls.csv"
row 2 'zonepricer: bad --tolerance "lots": expected an amount such as 0.01' \
      'zonepricer: неверный --tolerance «lots»: ожидается сумма, например 0.01' \
      compare --settings "$ex" --with "$ex" --tolerance lots "$ex/calls.csv"
# Nothing could be done.
row 2 'zonepricer: the header has no column named "billed" for --billed' \
      'zonepricer: в заголовке нет столбца «billed» для --billed' \
      compare --settings "$ex" --billed billed "$ex/calls.csv"
# The output failed.
row 3 "zonepricer: cannot write $work/none/differences.csv" \
      "zonepricer: не удаётся записать $work/none/differences.csv" \
      compare --settings "$ex" --with "$ex/other-offer" --differences "$work/none/differences.csv" "$ex/calls.csv"
row 3 "zonepricer: cannot write $work/none/report.html" \
      "zonepricer: не удаётся записать $work/none/report.html" \
      compare --settings "$ex" --with "$ex/other-offer" --html "$work/none/report.html" "$ex/calls.csv"
grep -Eq '^B - A (in all|всего): 14.50' "$work/out" || fail "compare with an unwritable page: no report"
row 2 "zonepricer: cannot load the plug-in $work/none.so" "zonepricer: не удаётся загрузить модуль $work/none.so" \
      call --settings "$ex" --plugin "$work/none.so" $call
row 2 "zonepricer: cannot open $work/none.csv" "zonepricer: не удаётся открыть $work/none.csv" \
      price --settings "$ex" "$work/none.csv"
row 2 "zonepricer: $work/none/ZonePricer.ini: no such file" \
      "zonepricer: $work/none/ZonePricer.ini: нет такого файла" check --settings "$work/none"
# Done, with warnings.
row 1 'zonepricer: line 3: bad start "8am"; row skipped' 'zonepricer: строка 3: неверное поле start «8am»; строка пропущена' \
      price --settings "$ex"
row 1 'zonepricer: warning: the duration -5 is negative; the plug-in prices it all the same, at 0.00' \
      'zonepricer: предупреждение: длительность -5 отрицательна; модуль всё равно рассчитывает её, стоимость 0.00' \
      call --settings "$ex" --date 2023-03-15 --start 08:00:00 --duration -5 --zone 1.5
row 1 "zonepricer: warning: $work/none/ZonePricer.ini: no such file" \
      "zonepricer: предупреждение: $work/none/ZonePricer.ini: нет такого файла" \
      call --settings "$work/none" $call
row 1 '38 rows read, 38 priced, 0 skipped' '38 строк прочитано, 38 рассчитано, 0 пропущено' \
      compare --settings "$ex" --with "$ex/other-offer" "$ex/calls.csv"
# Success; the help and the version on standard output.
row 0 '38 rows read, 38 priced, 0 skipped' '38 строк прочитано, 38 рассчитано, 0 пропущено' \
      compare --settings "$ex" --with "$ex" "$ex/calls.csv"
row 0 'Loads the ZonePricer plug-in as a call-accounting host does' \
      'zonepricer — служебная программа: проверяет и применяет тариф' --help
row 0 'Price one call and print its cost' 'Рассчитать один звонок и вывести его стоимость' call --help
row 0 '2.00' '2.00' call --settings "$ex" $call
row 0 '2.00' '2.00' call --settings "$ex/ZonePricer.ini" $call
row 0 'Settings file:' 'Файл настроек:' check --settings "$ex"
# The file named alone, in any case, is the current folder's.
out=$(cd "$ex" && LC_ALL=C.UTF-8 "$tool" call --settings zonepricer.INI $call 2>&1)
[ $? -eq 0 ] && [ "$out" = 2.00 ] || fail "--settings zonepricer.INI in its folder: $out"

# The exit-status table is in --help, in both languages.
run "" --help
grep -q "^  3  the output or the save failed" "$work/out" || fail "--help lacks the exit status table"
run ru --help
grep -q "^Коды завершения (ERRORLEVEL) одинаковы для всех команд:" "$work/out" || fail "the Russian --help lacks the exit status table"

# The locale's variables choose the language too, not LANGUAGE alone.
LC_ALL=ru_RU.UTF-8 "$tool" prcie 2>"$work/err"
grep -q "неизвестная команда" "$work/err" || fail "LC_ALL=ru_RU.UTF-8: $(cat "$work/err")"
LANG=ru_RU.UTF-8 "$tool" prcie 2>"$work/err"
grep -q "неизвестная команда" "$work/err" || fail "LANG=ru_RU.UTF-8: $(cat "$work/err")"
LC_MESSAGES=ru_RU.UTF-8 "$tool" prcie 2>"$work/err"
grep -q "неизвестная команда" "$work/err" || fail "LC_MESSAGES=ru_RU.UTF-8: $(cat "$work/err")"
LC_ALL=de_DE.UTF-8 "$tool" prcie 2>"$work/err"
grep -q '^zonepricer: unknown command "prcie"' "$work/err" || fail "a language without a catalogue: $(cat "$work/err")"

# Plural forms: English 1 / 2; Russian 1, 2-4, 5-20, 21.
for n in 1 2 5 21; do
  {
    echo date,start,duration,zone
    i=0
    while [ $i -lt $n ]; do echo 2023-03-15,08:00:00,61,1.5; i=$((i + 1)); done
  } >"$work/calls$n.csv"
done
summary() {
  LANGUAGE="$1" LC_ALL=C.UTF-8 "$tool" price --settings "$ex" "$work/calls$2.csv" 2>&1 >/dev/null | head -n 1
}
for expected in "en 1 1 call priced, 0 matched no column" "en 2 2 calls priced, 0 matched no column" \
                "ru 1 1 звонок рассчитан, 0 не подошли ни к одному столбцу" \
                "ru 2 2 звонка рассчитано, 0 не подошли ни к одному столбцу" \
                "ru 5 5 звонков рассчитано, 0 не подошли ни к одному столбцу" \
                "ru 21 21 звонок рассчитан, 0 не подошли ни к одному столбцу"; do
  language=${expected%% *}
  rest=${expected#* }
  n=${rest%% *}
  text=${rest#* }
  [ "$language" = en ] && language=""
  got=$(summary "$language" "$n")
  [ "$got" = "$text" ] || fail "summary of $n calls [${language:-en}]: '$got', expected '$text'"
done
got=$(LANGUAGE=ru LC_ALL=C.UTF-8 "$tool" price --settings "$ex" "$work/calls2.csv" 2>&1 >/dev/null | sed -n 2p)
[ "$got" = "столбец 1 (Город, метка зоны 1.50): 2 звонка, общая стоимость 4.00" ] ||
  fail "Russian column summary: '$got'"

# The zone is one number, read with either mark under any locale; the cost
# and the summary come in the user's notation (the file keeps its own).
mkdir -p "$work/comma_ini"
sed 's/\([0-9]\)\.\([0-9]\)/\1,\2/' "$ex/ZonePricer.ini" >"$work/comma_ini/ZonePricer.ini"
for locale in C.UTF-8 ru_RU.UTF-8; do
  folder="$ex" cost=2.00
  [ $locale = ru_RU.UTF-8 ] && folder="$work/comma_ini" cost=2,00
  for zone in 1.5 1,5; do
    got=$(LC_ALL=$locale "$tool" call --settings "$folder" --date 2023-03-15 --start 08:00:00 \
          --duration 61 --zone $zone 2>&1)
    [ $? -eq 0 ] && [ "$got" = "$cost" ] || fail "call --zone $zone under $locale: '$got', expected $cost"
  done
done
got=$(LC_ALL=ru_RU.UTF-8 "$tool" price --settings "$work/comma_ini" "$work/calls2.csv" 2>&1 >"$work/out" | sed -n 2p)
[ "$got" = "столбец 1 (Город, метка зоны 1,50): 2 звонка, общая стоимость 4,00" ] ||
  fail "summary under a decimal comma: '$got'"
grep -q "^2023-03-15,08:00:00,61,1.5,2.00$" "$work/out" || fail "a point file under a decimal comma: $(cat "$work/out")"

# Settings problems: price and call say what the plug-in keeps quiet, then
# price anyway, and exit 1.
mkdir -p "$work/comma" "$work/comment" "$work/misspelt" "$work/unreadable/ZonePricer.ini" "$work/many"
sed 's/\([0-9]\)\.\([0-9]\)/\1,\2/' "$ex/ZonePricer.ini" >"$work/comma/ZonePricer.ini"
sed 's/^Price1=1$/Price1=1 ; per minute/' "$ex/ZonePricer.ini" >"$work/comment/ZonePricer.ini"
sed 's/^PriceWE=0.5$/PriceWF=0.5/' "$ex/ZonePricer.ini" >"$work/misspelt/ZonePricer.ini"
sed 's/=\(.*\)/=x\1/' "$ex/ZonePricer.ini" | grep -v label >"$work/many/ZonePricer.ini"
long="$work"
while [ ${#long} -lt 250 ]; do long="$long/folder-with-a-long-name"; done
mkdir -p "$long"
cp "$ex/ZonePricer.ini" "$long/ZonePricer.ini"
# settings FOLDER EXPECTED: for price and call, exit 1 and a warning
# matching EXPECTED (a basic regular expression) before the priced output.
settings() {
  folder="$1" expected="$2"
  LC_ALL=C.UTF-8 "$tool" price --settings "$folder" "$ex/calls.csv" >"$work/out" 2>"$work/err"
  rc=$?
  [ "$rc" -eq 1 ] || fail "price, $folder: exit $rc, expected 1: $(cat "$work/err")"
  grep -q "$expected" "$work/err" || fail "price, $folder: no '$expected' in: $(cat "$work/err")"
  [ "$(wc -l <"$work/out")" -eq 39 ] || fail "price, $folder: the calls were not priced"
  LC_ALL=C.UTF-8 "$tool" call --settings "$folder" $call >"$work/out" 2>"$work/err"
  rc=$?
  [ "$rc" -eq 1 ] || fail "call, $folder: exit $rc, expected 1: $(cat "$work/err")"
  grep -q "$expected" "$work/err" || fail "call, $folder: no '$expected' in: $(cat "$work/err")"
  [ -s "$work/out" ] || fail "call, $folder: no cost printed"
}
settings "$work/none" "^zonepricer: warning: $work/none/ZonePricer.ini: no such file; the plug-in uses every default, so every call costs 0$"
settings "$work/unreadable" "ZonePricer.ini: exists but cannot be read"
settings "$long" "ZonePricer.ini: the path is longer than 255 bytes, so the plug-in reads no file"
# ... and the summary shows the tariff the plug-in has, not the file it refused.
LC_ALL=C.UTF-8 "$tool" price --settings "$long" "$ex/calls.csv" 2>&1 >/dev/null |
  grep -q "^column 1 (?, zone mark 0.00): 0 calls, total cost 0.00$" ||
  fail "a path too long: the summary reads the file the plug-in did not"
settings "$work/comma" "^zonepricer: warning: Area1.MarkPrice (line 10): \"1,5\" is written with ','"
settings "$work/comment" "^zonepricer: warning: Area1.Price1 (line 12): \"1 ; per minute\" does not read as a decimal.*not a comment"
settings "$work/misspelt" "^zonepricer: warning: \"PriceWF\" in \[Area1\] (line 11): is never read; did you mean PriceWE?"
# The shipped example under a decimal comma: its points do not read.
LC_ALL=ru_RU.UTF-8 LANGUAGE=en "$tool" call --settings "$ex" $call >"$work/out" 2>"$work/err"
[ $? -eq 1 ] && grep -q "is written with '.' as the decimal separator" "$work/err" ||
  fail "the example under ru_RU: $(cat "$work/err")"
# Many problems: a few lines, then how many more and where to look.
LC_ALL=C.UTF-8 "$tool" call --settings "$work/many" $call >"$work/out" 2>"$work/err"
[ $? -eq 1 ] || fail "many problems: exit status"
[ "$(grep -c '^zonepricer: warning: ' "$work/err")" -eq 4 ] || fail "many problems: $(cat "$work/err")"
grep -q "^zonepricer: and [0-9]* more; run zonepricer check --settings $work/many$" "$work/err" ||
  fail "many problems: no 'and N more' line: $(cat "$work/err")"
# The hint quotes a path the shell would split or read, so it can be copied.
for name in "many folder" "it's many" 'many$HOME'; do
  mkdir -p "$work/$name"
  cp "$work/many/ZonePricer.ini" "$work/$name/"
  LC_ALL=C.UTF-8 "$tool" call --settings "$work/$name" $call >"$work/out" 2>"$work/err"
  hint=$(sed -n 's/^zonepricer: and [0-9]* more; run zonepricer check --settings //p' "$work/err")
  eval "set -- $hint"
  [ $# -eq 1 ] && [ "$1" = "$work/$name" ] || fail "the hint for \"$name\" does not read back: $hint"
done
# The same report in Russian.
LANGUAGE=ru LC_ALL=C.UTF-8 "$tool" call --settings "$work/many" $call >"$work/out" 2>"$work/err"
grep -q "^zonepricer: и ещё [0-9]*; запустите zonepricer check --settings $work/many$" "$work/err" ||
  fail "many problems in Russian: $(cat "$work/err")"
# Four lines at most, then the number of those not shown: six negative
# prices give four lines and "2 more"; four give four lines and nothing more.
mkdir -p "$work/six" "$work/four"
sed 's/^Price\(WE\|1\|2\)=/Price\1=-/' "$ex/ZonePricer.ini" >"$work/six/ZonePricer.ini"
sed 's/^Price\(WE\|1\)=/Price\1=-/' "$ex/ZonePricer.ini" >"$work/four/ZonePricer.ini"
for command in call price; do
  for tariff in six four; do
    if [ "$command" = call ]; then
      LC_ALL=C.UTF-8 "$tool" call --settings "$work/$tariff" $call >"$work/out" 2>"$work/err"
    else
      LC_ALL=C.UTF-8 "$tool" price --settings "$work/$tariff" "$ex/calls.csv" >"$work/out" 2>"$work/err"
    fi
    rc=$?
    what="$command, $tariff negative prices"
    [ "$rc" -eq 1 ] || fail "$what: exit $rc, expected 1"
    [ "$(grep -c '^zonepricer: warning: Area[12]\.Price.* is negative' "$work/err")" -eq 4 ] ||
      fail "$what: not four warning lines: $(cat "$work/err")"
    more=$(grep '^zonepricer: and ' "$work/err")
    expected=""
    [ "$tariff" = six ] && expected="zonepricer: and 2 more; run zonepricer check --settings $work/six"
    [ "$more" = "$expected" ] || fail "$what: '$more', expected '$expected'"
  done
done

# An output that cannot be written: exit 3, for every command that writes.
if [ -w /dev/full ]; then
  full() {
    LC_ALL=C.UTF-8 "$tool" "$@" >/dev/full 2>"$work/err" </dev/null
    rc=$?
    [ "$rc" -eq 3 ] || fail "zonepricer $* >/dev/full: exit $rc, expected 3"
    grep -q "^zonepricer: cannot write the output" "$work/err" ||
      fail "zonepricer $* >/dev/full: $(cat "$work/err")"
  }
  full price --settings "$ex" "$ex/calls.csv"
  full call --settings "$ex" $call
  full check --settings "$ex"
  full check --settings "$ex" --format json
  full --help
  full call --help
  full --version
  # Bad rows or settings problems do not hide a failed output.
  full price --settings "$work/comma" "$ex/calls.csv"
fi

[ $failures -eq 0 ] && echo "exit statuses and messages: all checks passed"
exit $failures
