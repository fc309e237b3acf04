#!/usr/bin/env bash
# The compare command's HTML report in a real browser (Debian's chromium,
# headless): the shipped example against the second example tariff. The
# page must start no request (the browser's network log: every request in it
# must be the browser's own, never one the page initiated) and name nothing
# outside itself (no src, href, url(), @import, script, link, frame or
# object); its SVG charts must hold a pair of bars per column and period
# with calls, ten histogram bins and 168 hour cells per tariff and column,
# the second tariff's office calendar under its two week pictures;
# its totals row must say what the text report says. A control page that
# does load things must fail the same two checks. Leaves report.html,
# report.png (a screenshot) and report.pdf (printed on A4) in OUT.
# Usage: compare_html_test.sh ZONEPRICER SOURCE_DIR OUT
set -euo pipefail
tool="$1"; root="$2"; out="$3"
command -v chromium >/dev/null || { echo "chromium is missing (scripts/setup.sh installs it)"; exit 77; }
mkdir -p "$out"
out="$(cd "$out" && pwd)"
rm -f "$out"/report.* "$out"/net*.json
profile="$(mktemp -d)"
trap 'rm -rf "$profile"' EXIT
fail=0
check() { if eval "$2"; then echo "ok: $1"; else echo "FAILED: $1"; fail=1; fi; }

browser() {
  timeout 120 chromium --headless --no-sandbox --disable-gpu --no-first-run \
    --disable-background-networking --user-data-dir="$profile" --hide-scrollbars "$@" 2>/dev/null
}

# The second offer with an office calendar, which its week pictures mark.
mkdir -p "$profile/other"
{ cat "$root/examples/other-offer/ZonePricer.ini"; printf '\n[Holidays]\nDays=01.01,08.03\nWorkdays=01.11.2025\n'; } \
  > "$profile/other/ZonePricer.ini"
LC_ALL=C "$tool" compare --settings "$root/examples" --with "$profile/other" \
  "$root/examples/calls.csv" --html "$out/report.html" > "$out/report.txt" || [ $? -eq 1 ]

# Requests the page started: those with an initiator other than the browser itself.
page_requests() { grep -o '"initiator":"[^"]*"' "$1" | grep -vc '"not an origin"' || true; }
# Anything the page names that a browser would fetch, local files included.
named_resources() { grep -Eic '(src|href)=|url\(|@import|<script|<link|<iframe|<object|<embed' "$1" || true; }

browser --log-net-log="$out/net.json" --dump-dom "file://$out/report.html" > "$out/dom.html"
check "the page starts no request" '[ "$(page_requests "$out/net.json")" -eq 0 ]'
check "the page names nothing outside itself" '[ "$(named_resources "$out/dom.html")" -eq 0 ]'

printf '%s' '<!DOCTYPE html><html><body><img src="http://127.0.0.1:9/x.png"><link rel="stylesheet" href="other.css"></body></html>' \
  > "$out/control.html"
browser --log-net-log="$out/net-control.json" --dump-dom "file://$out/control.html" > "$out/dom-control.html"
check "the control page's request is seen" '[ "$(page_requests "$out/net-control.json")" -gt 0 ]'
check "the control page's resources are seen" '[ "$(named_resources "$out/dom-control.html")" -gt 0 ]'

# The groups with calls, from the text report: the calls are the 7th field from the end.
groups=$(awk '/^  (Period|Weekend)/ && $(NF-6) > 0' "$out/report.txt" | wc -l)
count() { grep -o "$1" "$out/dom.html" | wc -l; }
check "a bar of A per group with calls ($groups)" '[ "$(count "<rect class=\"bar a\"")" -eq "$groups" ]'
check "a bar of B per group with calls ($groups)" '[ "$(count "<rect class=\"bar b\"")" -eq "$groups" ]'
check "ten histogram bins" '[ "$(count "<rect class=\"bin\"")" -eq 10 ]'
# Per week picture, its hour cells.
cells=$(awk 'BEGIN { RS = "</svg>" } /<svg class="week"/ { n = gsub(/<rect class="hour"/, ""); printf "%d ", n }' \
  "$out/dom.html")
check "four week pictures of 168 hours (A and B, two columns each): $cells" '[ "$cells" = "168 168 168 168 " ]'

check "B's holidays marked, A's none" '[ "$(count "<p class=\"holidays\">Holidays, priced as a weekend: 01.01, 08.03</p>")" -eq 2 ]'
check "B's moved workday marked" '[ "$(count "<p class=\"workdays\">Moved workdays, priced as a weekday: 2025-11-01</p>")" -eq 2 ]'

text_total=$(awk '$1 == "Total" { $NF = ""; print }' "$out/report.txt" | sed 's/ *$//')
html_total=$(tr -d '\n' < "$out/dom.html" | grep -o '<tr class="total">.*</tr>' | sed 's#</tr>.*##' |
  sed 's#<[^>]*># #g' | tr -s ' ' | sed 's/^ //; s/ *%* *$//')
check "the totals row agrees with the text report ($text_total)" '[ "$html_total" = "$text_total" ]'

browser --window-size=900,3000 --screenshot="$out/report.png" "file://$out/report.html" > /dev/null
check "a screenshot" '[ -s "$out/report.png" ]'
browser --no-pdf-header-footer --print-to-pdf="$out/report.pdf" "file://$out/report.html" > /dev/null
check "printed to PDF" '[ -s "$out/report.pdf" ]'
echo "screenshot: $out/report.png"
exit "$fail"
