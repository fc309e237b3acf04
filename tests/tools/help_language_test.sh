#!/usr/bin/env bash
# Every command's --help, read as a Russian-speaking user gets it (through
# LANGUAGE and through the locale alone), holds no English word: every text
# it shows, CLI11's own labels, argument names and validators included, is
# translated. Names that are the same in every language (commands, options,
# file and export names, the CSV header's English names) are allowed.
# Usage: help_language_test.sh ZONEPRICER [wine]
#   With "wine", ZONEPRICER is zonepricer.exe, run under Wine, whose
#   redirected output comes in the ANSI code page (1251 under a Russian
#   locale).
set -u
tool="$1"
runner="${2:-}"
. "$(dirname "$0")/../support/checks.sh"
unset LANG LANGUAGE LC_ALL LC_MESSAGES

# Words a Russian text may hold as they are.
allowed=" zonepricer ZonePricer ini so dll exe Init SetParams CSV date start duration zone
  price compare call edit check text json HTML ERRORLEVEL "
ways=("LANGUAGE=ru LC_ALL=C.UTF-8" "LC_ALL=ru_RU.UTF-8")
# Under Wine only a Russian locale gives code page 1251, which can spell it.
[ "$runner" = wine ] && ways=("LC_ALL=ru_RU.UTF-8")
for how in "${ways[@]}"; do
  for command in "" price compare call edit check; do
    # shellcheck disable=SC2086
    if [ "$runner" = wine ]; then
      env $how wine "$tool" $command --help 2>&1 | iconv -f CP1251 -t UTF-8 | tr -d '\r' >"$work/help"
    else
      env $how "$tool" $command --help >"$work/help" 2>&1 || fail "[$how] $command --help: exit $?"
    fi
    grep -q "[А-Яа-я]" "$work/help" || fail "[$how] $command --help is not in Russian"
    # Option names (--settings, -j) are the same in every language.
    sed -e 's/--*[a-z][a-z-]*//g' "$work/help" | grep -o '[A-Za-z][A-Za-z]*' | sort -u >"$work/words"
    untranslated=""
    while read -r word; do
      case " $(echo $allowed) " in
        *" $word "*) ;;
        *) untranslated="$untranslated $word" ;;
      esac
    done <"$work/words"
    [ -z "$untranslated" ] ||
      fail "[$how] zonepricer $command --help: untranslated words:$untranslated"
  done
done
[ $failures -eq 0 ] && echo "help: every text translated"
exit $failures
