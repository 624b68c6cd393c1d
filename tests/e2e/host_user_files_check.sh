#!/usr/bin/env bash
# What a run does with the user's files where Windows programs cannot set the scene, made on the
# host: a Unix symbolic link among the client's logs that points at a document elsewhere (with
# DeleteLogs=1 the document survives), names the folder listing returns but Windows cannot open by
# (a trailing dot, a trailing space, a backslash: listed as left out, never dropped without a
# word), a further folder nested 600 levels deep (the run still ends with its closing line and its
# working files gone), and an output path holding a terminal escape sequence (the closing line
# shows it escaped). Usage: host_user_files_check.sh BIN_FOLDER
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../scripts/lib/env.sh"
source "$here/lib/host_tool_run.sh"
bin=$1

host_work_folder prt-host-user-files
outside="$work_unix/outside"
mkdir -p "$outside" "$work_unix/logs" "$work_unix/odd"
printf 'a document of the user' > "$outside/document.txt"
printf 'a line of the log\n' > "$work_unix/logs/vossel.log"
ln -s "$outside/document.txt" "$work_unix/logs/vossel.log.old"
printf 'a' > "$work_unix/odd/trail."
printf 'b' > "$work_unix/odd/trail "
printf 'c' > "$work_unix/odd/back\\slash.txt"
printf 'd' > "$work_unix/odd/plain.txt"
deep="$work_unix/deep"
for _ in $(seq 1 600); do deep="$deep/d"; done
mkdir -p "$deep"
printf 'at the bottom' > "$deep/bottom.txt"
printf '[Config]\r\nDeleteLogs=1\r\nVosselLogDirectory=%slogs\\\r\n[AdditionalPrtPaths]\r\nDeep=%sdeep\r\nOdd=%sodd\r\n' \
    "$work_win" "$work_win" "$work_win" > "$work_unix/VosselPRT.ini"

tool_win=$(winepath -w "$bin/VosselPRT.exe" 2>/dev/null)
# run ARGUMENTS: the tool's standard output, as it wrote it.
run() {
    printf '@echo off\r\nset TMP=%s\r\nset TEMP=%s\r\n"%s" %s\r\n' "$work_win" "$work_win" "$tool_win" "$1" \
        > "$work_unix/run.cmd"
    timeout 900 wine cmd /c "${work_win}run.cmd" </dev/null 2>/dev/null || true
}

closing=$(run "/flushed /fulldump 0 /file \"${work_win}report.zip\"")
echo "closing line: $closing"
failed=0
fail() { echo "FAILED: $*"; failed=1; }
[[ "$closing" == "Report written to ${work_win}report.zip"* ]] || fail "no closing line for the report"
for working in user-comment.txt metadata.txt SystemInfo.txt gdi.txt; do
    [ ! -e "$work_unix/$working" ] || fail "the working file $working is still there"
done
[ "$(cat "$outside/document.txt" 2>/dev/null)" = "a document of the user" ] || fail "the document behind the link is gone"
[ -L "$work_unix/logs/vossel.log.old" ] || fail "the link was removed, though it is no log of the client's"
[ ! -e "$work_unix/logs/vossel.log" ] || fail "the client's log was not deleted"
grep -qF "Log file kept, it is a link to another file: ${work_win}logs\\vossel.log.old" "$work_unix/PRT.txt" \
    || fail "no line says why the link stays: $(cat "$work_unix/PRT.txt" 2>/dev/null)"

python3 - "$work_unix/report.zip" "$work_win" <<'PY' || failed=1
import json, sys, zipfile
report, work_win = sys.argv[1:3]
with zipfile.ZipFile(report) as z:
    names = z.namelist()
    manifest = json.loads(z.read("manifest.json").decode("utf-8"))
bottom = "Deep\\" + "d\\" * 600 + "bottom.txt"
assert bottom in names, "the deepest file is not in the report"
assert "Odd\\plain.txt" in names, names
odd = [left for left in manifest["leftOut"] if left["path"].startswith(work_win + "odd\\")]
reasons = {left["reason"] for left in odd}
# Each name the listing returned is in the report or listed as left out, with what the open gave.
in_report = [n for n in names if n.startswith("Odd\\")]
assert len(in_report) + len(odd) == 4, (in_report, odd)
assert len(odd) >= 2 and reasons <= {"could not be opened by its name", "could not be read"}, odd
print("left out by name:", [left["path"] for left in odd], "in the report:", in_report)
PY

# An output path that would steer the terminal: the closing line shows it escaped.
escape=$'\e'
closing=$(run "/flushed /fulldump 0 /file \"${work_win}r${escape}]0;owned${escape}[31m.zip\"")
echo "closing line: $closing"
if LC_ALL=C grep -q '[[:cntrl:]]' <<<"$(tr -d '\r\n' <<<"$closing")"; then
    fail "the closing line holds a control character"
fi
[[ "$closing" == *'\x1B]0;owned\x1B[31m'* ]] || fail "the closing line does not show the escape sequence escaped"

[ "$failed" = 0 ] || exit 1
echo "1 passed, 0 failed"
