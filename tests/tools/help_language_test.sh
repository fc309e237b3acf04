#!/bin/sh
# Every command's --help, read as a Russian-speaking user gets it (through
# LANGUAGE and through the locale alone), holds no English word: every text
# it shows, CLI11's own labels, argument names and validators included, is
# translated. Names that are the same in every language (commands, options,
# file and export names, the CSV header's English names) are allowed.
# Usage: help_language_test.sh ZONEPRICER
set -u
tool="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
unset LANG LANGUAGE LC_ALL LC_MESSAGES

# Words a Russian text may hold as they are.
allowed=" zonepricer ZonePricer ini so dll exe Init SetParams CSV date start duration zone
  price call edit check text json ERRORLEVEL "
for how in "LANGUAGE=ru LC_ALL=C.UTF-8" "LC_ALL=ru_RU.UTF-8"; do
  for command in "" price call edit check; do
    # shellcheck disable=SC2086
    env $how "$tool" $command --help >"$work/help" 2>&1 || fail "[$how] $command --help: exit $?"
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
