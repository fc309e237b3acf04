#!/bin/sh
# The message catalogues: every source that marks texts is in po/POTFILES;
# each .po is well-formed for msgfmt --check, has a translation (none fuzzy)
# for every text the sources mark, and the build holds it compiled as it
# stands.
# Usage: catalogue_test.sh SOURCE_DIR LOCALE_DIR
set -u
src="$1"
locale="$2"
. "$(dirname "$0")/../support/checks.sh"
export LC_ALL=C

# Every source that marks a text is listed, so that no text is left out of
# the catalogues (a listed file that marks none is harmless).
(cd "$src" && git ls-files '*.cc' '*.h' 2>/dev/null | xargs grep -l 'TrN\{0,1\}("' | sort) >"$work/marking"
if [ -s "$work/marking" ]; then
  sort "$src/po/POTFILES" | comm -23 "$work/marking" - >"$work/unlisted"
  [ -s "$work/unlisted" ] && fail "sources that mark texts but are not in po/POTFILES: $(cat "$work/unlisted")"
fi
(cd "$src" && xgettext --from-code=UTF-8 --language=C++ --keyword=Tr --keyword=TrN:1,2 \
   --files-from=po/POTFILES -o "$work/marked.pot") || fail "xgettext on po/POTFILES"
for po in "$src"/po/*.po; do
  language=$(basename "$po" .po)
  msgfmt --check --statistics -o "$work/$language.mo" "$po" 2>"$work/stats" ||
    fail "$language.po: msgfmt --check: $(cat "$work/stats")"
  grep -Eq "fuzzy|untranslated" "$work/stats" && fail "$language.po: $(cat "$work/stats")"
  msgcmp "$po" "$work/marked.pot" 2>"$work/cmp" || fail "$language.po lacks marked texts: $(cat "$work/cmp")"
  cmp -s "$work/$language.mo" "$locale/$language/LC_MESSAGES/zonepricer.mo" ||
    fail "$locale/$language/LC_MESSAGES/zonepricer.mo is not $language.po compiled"
done
[ $failures -eq 0 ] && echo "catalogues: all checks passed"
exit $failures
