#!/usr/bin/env bash
# zonepricer.exe under Wine, as an operator runs it: a Russian Windows
# (code page 1251, decimal comma) and an English one (1252, point), with the
# tool and the DLL in a folder with Cyrillic letters, settings written for
# each locale, and Cyrillic folder and file names on the command line. Its
# output is redirected here, so it must come in the ANSI code page.
# Usage: tool_test.sh BIN_DIR SOURCE_DIR VERSION   (WINEPREFIX etc. as test-windows.sh sets them)
set -u
bin="$1"
src="$2"
version="$3"
. "$(dirname "$0")/../support/checks.sh"

# A Unix path as Wine's Z: drive names it.
win() { printf 'Z:%s' "$(printf '%s' "$1" | tr / '\\')"; }

# The installed layout: the tool with the plug-in and its message
# catalogues beside it.
app="$work/Программы/ZonePricer"
mkdir -p "$app"
cp "$bin/zonepricer.exe" "$bin/ZonePricer.dll" "$app/"
cp -r "$bin/../share/locale" "$app/locale"
mkdir "$work/plain"
cp "$bin/zonepricer.exe" "$work/plain/"  # no plug-in and no catalogues beside this one

# The README's example tariff, once as a Russian Windows writes it (decimal
# commas, Windows-1251 titles, CRLF) and once as it stands (points, UTF-8).
mkdir "$work/Тарифы" "$work/points"
sed -e 's/\([0-9]\)\.\([0-9]\)/\1,\2/' -e 's/$/\r/' "$src/examples/ZonePricer.ini" |
  iconv -f UTF-8 -t CP1251 >"$work/Тарифы/ZonePricer.ini"
cp "$src/examples/ZonePricer.ini" "$work/points/ZonePricer.ini"
cp "$src/examples/calls.csv" "$work/Звонки.csv"
# The same calls as Notepad saves them: UTF-8 with a byte-order mark, CRLF.
{ printf '\xEF\xBB\xBF'; sed 's/$/\r/' "$src/examples/calls.csv"; } >"$work/notepad.csv"
# The priced file keeps its input's line ends: LF for the shipped calls,
# CRLF for Notepad's.
cp "$src/tests/tools/calls.expected.csv" "$work/expected.csv"
{ printf '\xEF\xBB\xBF'; sed 's/$/\r/' "$work/expected.csv"; } >"$work/expected-bom.csv"

ru=$(win "$work/Тарифы")
points=$(win "$work/points")
call=(call --date 2023-03-15 --start 08:00:00 --duration 61 --zone 1.5)

# One row: LOCALE STATUS EXPECTED TOOL ARGS...
# The tool runs under LC_ALL=LOCALE; its standard output, decoded from the
# locale's ANSI code page, must match the extended regular expression
# EXPECTED (empty: anything); decoded as UTF-8 when EXPECTED starts with
# "utf8:"; or, when EXPECTED is "=FILE", equal FILE byte for byte.
row() {
  local locale="$1" status="$2" expected="$3" tool="$4"
  shift 4
  local code_page=CP1252
  [ "$locale" = ru_RU.UTF-8 ] && code_page=CP1251
  if [ "${expected:0:5}" = "utf8:" ]; then
    code_page=UTF-8
    expected="${expected:5}"
  fi
  LC_ALL="$locale" wine "$tool" "$@" >"$work/out" 2>"$work/err"
  local rc=$?
  local what="[$locale] $(basename "$(dirname "$tool")")/zonepricer.exe $*"
  [ "$rc" -eq "$status" ] || fail "$what: exit $rc, expected $status: $(iconv -f "$code_page" -t UTF-8 "$work/err")"
  if [ "${expected:0:1}" = "=" ]; then
    cmp -s "$work/out" "${expected:1}" || fail "$what: output differs: $(diff "$work/out" "${expected:1}" | head -5)"
  elif [ -n "$expected" ]; then
    iconv -f "$code_page" -t UTF-8 "$work/out" | grep -Eq -- "$expected" ||
      fail "$what: no match for '$expected' in: $(iconv -f "$code_page" -t UTF-8 "$work/out" | head -5)"
  fi
}

tool="$app/zonepricer.exe"
R=ru_RU.UTF-8
E=en_US.UTF-8
# The cost comes with two decimals and the user's decimal mark.
row $R 0 $'^2,00\r$' "$tool" "${call[@]}" --settings "$ru"
row $E 0 $'^2\\.00\r$' "$tool" "${call[@]}" --settings "$points"
# The zone is read with either mark, whatever the locale.
row $R 0 $'^2,00\r$' "$tool" "${call[@]/1.5/1,5}" --settings "$ru"
row $E 0 $'^2\\.00\r$' "$tool" "${call[@]/1.5/1,5}" --settings "$points"
# A file written with points reads as zeros under a comma, and says so.
row $R 1 $'^0,00\r$' "$tool" "${call[@]}" --settings "$points"
iconv -f CP1251 -t UTF-8 "$work/err" | grep -q "^zonepricer: предупреждение: Area1\.MarkPrice (строка 10): \"1\.5\" записано с разделителем '\.'" ||
  fail "no Russian settings warning under ru_RU: $(iconv -f CP1251 -t UTF-8 "$work/err")"
row $R 0 $'^2,00\r$' "$work/plain/zonepricer.exe" "${call[@]}" --settings "$ru" --plugin "$(win "$app/ZonePricer.dll")"
row $E 0 $'^2\\.00\r$' "$work/plain/zonepricer.exe" "${call[@]}" --settings "$points" --plugin "$(win "$app/ZonePricer.dll")"
row $R 2 '' "$work/plain/zonepricer.exe" "${call[@]}" --settings "$ru"
# Code page 1252 cannot spell the folder, so no plug-in could be given it.
row $E 2 '' "$tool" "${call[@]}" --settings "$ru"
grep -q "cannot be passed to the plug-in: its name has letters the system's code page lacks" "$work/err" ||
  fail "no reason given for a folder code page 1252 cannot spell: $(cat "$work/err")"

# Naming the settings file itself means its folder.
row $R 0 $'^2,00\r$' "$tool" "${call[@]}" --settings "$ru\\ZonePricer.ini"
# cmd.exe's --settings "%CD%\" hands over the folder with a quote at its end
# (its \" is a quote kept in the argument): the quote is dropped; a folder
# that still does not exist is named as the program received it.
row $R 0 $'^2,00\r$' "$tool" "${call[@]}" --settings "$ru\""
row $R 2 '' "$tool" check --settings "$(win "$work/Нет такой")\""
iconv -f CP1251 -t UTF-8 "$work/err" |
  grep -q '^zonepricer: нет папки Z:.*\\Нет такой (программа получила аргумент Z:.*\\Нет такой")' ||
  fail "a missing folder with a trailing quote: $(iconv -f CP1251 -t UTF-8 "$work/err")"
row $E 0 "" "$tool" price --settings "$points" "$(win "$work/Звонки.csv")\""
row $E 0 $'^2\\.00\r$' "$work/plain/zonepricer.exe" "${call[@]}" --settings "$points" --plugin "$(win "$app/ZonePricer.dll")\""
row $R 2 '' "$work/plain/zonepricer.exe" "${call[@]}" --settings "$ru" --plugin "$(win "$app/Нет.dll")\""
iconv -f CP1251 -t UTF-8 "$work/err" | grep -q '(the argument received was Z:.*\\Нет\.dll")' ||
  fail "a missing plug-in with a trailing quote: $(iconv -f CP1251 -t UTF-8 "$work/err")"
# A hint names the folder quoted as cmd.exe reads it.
mkdir "$work/many warnings"
sed 's/=\(.*\)/=x\1/' "$src/examples/ZonePricer.ini" | grep -v label >"$work/many warnings/ZonePricer.ini"
row $E 1 "" "$tool" "${call[@]}" --settings "$(win "$work/many warnings")"
grep -q '^zonepricer: and [0-9]* more; run zonepricer check --settings "Z:.*\\many warnings"'$'\r$' "$work/err" ||
  fail "a hint with a blank in the folder: $(cat "$work/err")"
row $R 0 "^Файл настроек: Z:.*\\\\Тарифы\\\\ZonePricer\\.ini"$'\r$' "$tool" check --settings "$ru"
row $R 0 "^Предупреждений нет\\."$'\r$' "$tool" check --settings "$ru"
row $E 0 "^Settings file: Z:.*\\\\points\\\\ZonePricer\\.ini"$'\r$' "$tool" check --settings "$points"
row $R 1 "^предупреждение: Area1\\.MarkPrice \\(строка 10\\)" "$tool" check --settings "$points"
row $R 2 '' "$tool" check --settings "$(win "$work/Нет такой")"
row $E 2 '' "$tool" check --settings "$ru"
# JSON is UTF-8 by definition, also redirected.
row $R 0 'utf8:"file": "Z:.*\\\\Тарифы\\\\ZonePricer\.ini"' "$tool" check --settings "$ru" --format json

# Notepad's "Unicode" (UTF-16 LE with a mark) of the Russian tariff: read as
# the DLL reads it; the example call costs 2.00.
mkdir "$work/unicode"
{ printf '\xFF\xFE'; iconv -f CP1251 -t UTF-16LE "$work/Тарифы/ZonePricer.ini"; } >"$work/unicode/ZonePricer.ini"
unicode=$(win "$work/unicode")
row $R 0 $'^2,00\r$' "$tool" "${call[@]}" --settings "$unicode"
row $R 0 "^Кодировка: utf-16le " "$tool" check --settings "$unicode"
row $R 0 "^Parameters\\.Col1label +\"Город\"" "$tool" check --settings "$unicode"
# --fix on the file with points, as UTF-16 BE: commas, in UTF-16 BE still.
mkdir "$work/fix"
{ printf '\xFE\xFF'; sed 's/$/\r/' "$src/examples/ZonePricer.ini" | iconv -f UTF-8 -t UTF-16BE; } >"$work/fix/ZonePricer.ini"
{ printf '\xFE\xFF'; sed -e 's/\([0-9]\)\.\([0-9]\)/\1,\2/' -e 's/$/\r/' "$src/examples/ZonePricer.ini" |
  iconv -f UTF-8 -t UTF-16BE; } >"$work/fixed.ini"
row $R 0 "^строка 10: MarkPrice=1\\.5 -> MarkPrice=1,5"$'\r$' "$tool" check --settings "$(win "$work/fix")" --fix
cmp -s "$work/fix/ZonePricer.ini" "$work/fixed.ini" || fail "check --fix under ru_RU: the file is not as expected"
row $R 0 $'^2,00\r$' "$tool" "${call[@]}" --settings "$(win "$work/fix")"

row $R 0 "=$work/expected.csv" "$tool" price --settings "$ru" "$(win "$work/Звонки.csv")"
row $E 0 "=$work/expected.csv" "$tool" price --settings "$points" "$(win "$work/Звонки.csv")"
row $R 0 "=$work/expected-bom.csv" "$tool" price --settings "$ru" "$(win "$work/notepad.csv")"
row $R 2 '' "$tool" price --settings "$ru" "$(win "$work/Нет.csv")"

printf 'zonepricer %s\r\n' "$version" >"$work/version.txt"
row $R 0 "=$work/version.txt" "$tool" --version
row $E 0 "=$work/version.txt" "$tool" --version

# The Russian summary reaches standard error in code page 1251 too, with
# Russian plural forms.
LC_ALL=$R wine "$tool" price --settings "$ru" "$(win "$work/Звонки.csv")" 2>"$work/err" >/dev/null
iconv -f CP1251 -t UTF-8 "$work/err" | grep -q "^38 звонков рассчитано, 3 не подошли ни к одному столбцу"$'\r$' ||
  fail "summary under ru_RU: $(iconv -f CP1251 -t UTF-8 "$work/err")"
iconv -f CP1251 -t UTF-8 "$work/err" | grep -q "^столбец 1 (Город, метка зоны 1,50): 21 звонок, общая стоимость 102,80" ||
  fail "column summary under ru_RU: $(iconv -f CP1251 -t UTF-8 "$work/err")"

# Usage errors in Russian from the catalogue beside the tool, and in English
# from a copy that has none; the exit status is the same.
LC_ALL=$R wine "$tool" prcie 2>"$work/err"
rc=$?
[ $rc -eq 2 ] || fail "an unknown command under ru_RU: exit $rc, expected 2"
[ "$(iconv -f CP1251 -t UTF-8 "$work/err")" = "zonepricer: неизвестная команда «prcie»; может быть, «price»?"$'\r' ] ||
  fail "an unknown command under ru_RU: $(iconv -f CP1251 -t UTF-8 "$work/err")"
LC_ALL=$R wine "$work/plain/zonepricer.exe" prcie 2>"$work/err"
grep -q '^zonepricer: unknown command "prcie"; did you mean "price"?' "$work/err" ||
  fail "a tool without catalogues: $(cat "$work/err")"
LC_ALL=$E wine "$tool" prcie 2>"$work/err"
grep -q '^zonepricer: unknown command "prcie"; did you mean "price"?' "$work/err" ||
  fail "an unknown command under en_US: $(cat "$work/err")"

# A full output is exit 3, on Windows too.
LC_ALL=$R wine "$tool" "${call[@]}" --settings "$ru" >/dev/full 2>"$work/err"
rc=$?
[ $rc -eq 3 ] || fail "call >/dev/full: exit $rc, expected 3"

# Standard input is read as the file is: CRLF rows, a byte-order mark.
LC_ALL=$R wine "$tool" price --settings "$ru" <"$work/notepad.csv" >"$work/out" 2>"$work/err" ||
  fail "price from standard input: $(cat "$work/err")"
cmp -s "$work/out" "$work/expected-bom.csv" || fail "price from standard input: output differs"

# compare: the archive's second tariff against the first, on the shipped
# calls, with the plug-in loaded twice (the second a copy), a Russian report
# with decimal commas, and its files at Cyrillic paths.
mkdir "$work/Другой тариф"
cp "$src/packaging/windows/other-offer/ZonePricer.ini" "$work/Другой тариф/"
other=$(win "$work/Другой тариф")
row $R 1 '^B - A всего: 14,50; различаются 24 из 38' "$tool" compare --settings "$ru" --with "$other" \
  --differences "$(win "$work/Разница.csv")" --html "$(win "$work/Отчёт.html")" "$(win "$work/Звонки.csv")"
[ "$(wc -l <"$work/Разница.csv")" -eq 25 ] || fail "compare: the differences file has $(wc -l <"$work/Разница.csv") lines, not 25"
grep -q '<svg class="week"' "$work/Отчёт.html" || fail "compare: no week picture in the report"
row $R 0 '^B - A всего: 0,00; различаются 0 из 38' "$tool" compare --settings "$ru" --with "$ru" "$(win "$work/Звонки.csv")"
# The second copy is made of the plug-in --plugin names, read as the first
# one is: cmd.exe's trailing quote dropped.
row $R 0 '^38 rows read, 38 priced, 0 skipped' "$work/plain/zonepricer.exe" compare --settings "$ru" --with "$ru" \
  --plugin "$(win "$app/ZonePricer.dll")\"" "$(win "$work/Звонки.csv")"
left=$(find "${WINEPREFIX:-$HOME/.wine}/drive_c" -maxdepth 7 -type d -name 'zonepricer-*' 2>/dev/null)
[ -z "$left" ] || fail "compare: the copy of the plug-in was left behind: $left"

[ $failures -eq 0 ] && echo "zonepricer.exe: all checks passed"
exit $failures
