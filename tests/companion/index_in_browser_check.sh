#!/usr/bin/env bash
# The companion's index of many reports in headless Chromium: a folder of generated reports (a
# few dozen, some encrypted, one damaged, several of one crash) summarised with --html; the index
# loads cleanly, groups the reports by signature with the counts the fixture wrote, names the
# damaged file, and a report's page it links to loads too. The index, its DOM and a screenshot stay
# in ARTEFACTS.
#   index_in_browser_check.sh COMPANION FIXTURE_WRITER ARTEFACTS [RUNNER]
set -euo pipefail
companion=$1 fixture=$2 artefacts=$3 runner=${4:-}
source "$(dirname "$0")/browser_lib.sh"

index="$artefacts/index.html"
rm -rf "$index" "$artefacts/index-reports" "$artefacts/index-dom.html" "$artefacts/index.png"
# The fixture prints how many reports each crash has, most first.
run "$fixture" --many "$(to_program "$work/reports")" 40 | tr -d '\r' >"$work/expected-counts"
set +e
run "$companion" summary "$(to_program "$work/reports")" "$(to_program "$work/key.pem")" --html "$(to_program "$index")"
status=$?
set -e
[ "$status" = 1 ] || { echo "FAIL: exit status $status, not 1 for the damaged file"; exit 1; }
[ -s "$index" ] || { echo "FAIL: the companion wrote no index"; exit 1; }

browser dom "$index" --dump-dom >"$artefacts/index-dom.html" 2>"$work/dom.log"
browser shot "$index" --screenshot="$artefacts/index.png" --window-size=1400,2400 >/dev/null 2>"$work/shot.log"
dom="$artefacts/index-dom.html"

failed=0
grep -q '<h2>Reports by crash signature</h2>' "$dom" || { echo "FAIL: no groups in the DOM"; failed=1; }
grep -o '<td class="count">[0-9]*</td>' "$dom" | grep -o '[0-9]\+' >"$work/counts"
if ! diff -u "$work/expected-counts" "$work/counts"; then
    echo "FAIL: the groups' counts are not the reports' crashes, most first"; failed=1
fi
grep -q 'no crash</td>' "$dom" || { echo "FAIL: no group of reports without a crash"; failed=1; }
grep -q '<h2>Files not read</h2>' "$dom" || { echo "FAIL: the damaged file is not named"; failed=1; }
links=$(grep -o 'href="index-reports/[^"]*"' "$dom" | wc -l)
[ "$links" = 40 ] || { echo "FAIL: $links links, not one per report (40)"; failed=1; }
first=$(grep -o 'href="index-reports/[^"]*"' "$dom" | head -n 1 | sed 's/^href="//; s/"$//')
browser page "$artefacts/$first" --dump-dom >"$work/page-dom.html" 2>"$work/page.log"
grep -q '<h2>Client log errors</h2>' "$work/page-dom.html" || { echo "FAIL: the linked page $first does not load"; failed=1; }
if ! loaded_cleanly "$work/dom.log" "$work/shot.log" "$work/page.log"; then
    echo "FAIL: the pages did not load cleanly"; failed=1
fi
[ -s "$artefacts/index.png" ] || { echo "FAIL: no screenshot"; failed=1; }
[ "$failed" = 0 ] && echo "the index groups 40 reports by signature; screenshot $artefacts/index.png"
exit "$failed"
