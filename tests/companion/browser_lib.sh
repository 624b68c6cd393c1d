# Shared by the checks that load the companion's pages in headless Chromium; sourced once they
# have set artefacts (the folder the pages stay in) and runner (scripts/wine-run for the Windows
# build, else empty). work is a scratch folder, removed when the check ends.
mkdir -p "$artefacts"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A path as the program under test takes it: in Windows form under Wine.
to_program() {
    if [ -n "$runner" ]; then "$runner" winepath -w "$1" 2>/dev/null; else printf '%s' "$1"; fi
}
run() {
    if [ -n "$runner" ]; then "$runner" "$@"; else "$@"; fi
}
# browser PROFILE PAGE [CHROMIUM OPTIONS...]: each load with a profile of its own, its log on stderr.
browser() {
    chromium --headless --no-sandbox --disable-gpu --disable-quic --no-first-run --disable-background-networking \
        --disable-component-update --disable-sync --user-data-dir="$work/profile-$1" --enable-logging=stderr --v=0 \
        "${@:3}" "file://$2"
}
# Console messages, refused loads and failed requests are what "loads with errors" looks like.
loaded_cleanly() {
    ! grep -E 'CONSOLE|Refused to|net::ERR_|Uncaught' "$@"
}
