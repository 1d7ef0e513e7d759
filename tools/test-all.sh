#!/usr/bin/env bash
# Builds and runs every test: the native suite, the native suite again under
# AddressSanitizer and UndefinedBehaviorSanitizer, a bounded fuzz run, the Windows
# suite under Wine (with Xvfb for the window tests), and the release of the committed
# sources built twice and compared. Exits non-zero when anything fails.
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/tools/install-deps.sh" || exit 1
jobs=$(nproc)
failed=()

run_suite() {  # preset [parallel test jobs]
    local preset=$1 test_jobs=${2:-$jobs}
    echo "=== $preset: configure and build"
    if ! cmake --preset "$preset" -S "$top" >/dev/null ||
       ! cmake --build "$top/build/$preset" -j"$jobs" >/dev/null; then
        cmake --build "$top/build/$preset" -j1 2>&1 | grep -E "error|Error" | head -40
        failed+=("$preset (build)")
        return
    fi
    echo "=== $preset: test"
    ctest --test-dir "$top/build/$preset" --output-on-failure -j"$test_jobs" || failed+=("$preset")
}

run_suite native
run_suite sanitize

# Bounded fuzzing of the inputs the tool reads: each fuzz target of fuzz/ for a fixed
# time (BRANTEL_FUZZ_SECONDS, default 60 s); any crash, leak or sanitizer report fails.
"$top/tools/fuzz.sh" "${BRANTEL_FUZZ_SECONDS:-60}" || failed+=("fuzz")

# The Windows suite: one wineserver for the whole run in a prefix of the build tree,
# and a virtual X display; both are stopped again at the end.
export WINEPREFIX="$top/build/mingw/wineprefix" WINEDEBUG=-all
mkdir -p "$top/build/mingw"
display=99
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do
    display=$((display + 1))
done
Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=":$display"
cleanup() {
    wineserver -k >/dev/null 2>&1 || true
    kill "$xvfb_pid" >/dev/null 2>&1 || true
}
trap cleanup EXIT
# The server first: a server that already runs (as wineboot leaves one) stays as it was.
wineserver -p </dev/null >/dev/null 2>&1 || true
wineboot -i </dev/null >/dev/null 2>&1 || true
# Wine programs share one wineserver: a few at a time run faster than many.
run_suite mingw 4
if [ -x "$top/build/native/src/brantel" ] && [ -f "$top/build/mingw/src/Brantel.exe" ] &&
   [ -f "$top/build/mingw/src/Brantel.com" ]; then
    echo "=== brantel, Brantel.exe and Brantel.com on the same inputs"
    "$top/tools/compare-products.sh" "$top/build/native/src/brantel" \
        "$top/build/mingw/src/Brantel.exe" "$top/build/mingw/src/Brantel.com" ||
        failed+=("compare-products")
    # The readings of a file (code page 936 and byte by byte) over the reduced files
    # and generated ones: no set-up written otherwise than the Windows tool writes it
    # without a refusal (about a minute and a half on two cores).
    echo "=== the readings of a DDR file: every product against the profile functions"
    "$top/tools/compare-readings.py" "$top/build/native/src/brantel" \
        "$top/build/mingw/src/Brantel.exe" "$top/build/mingw/src/Brantel.com" \
        "$top/build/mingw/tests/win/profile_blocks.exe" || failed+=("compare-readings")
else
    failed+=("compare-products (a product was not built)")
fi

# The release of the commit twice, from two clones on two file systems: the same bytes.
echo "=== the release, built twice"
"$top/tools/check-reproducible.sh" || failed+=("reproducible release")

if [ ${#failed[@]} -ne 0 ]; then
    echo "=== FAILED: ${failed[*]}"
    exit 1
fi
echo "=== all suites passed"
