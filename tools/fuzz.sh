#!/usr/bin/env bash
# Builds the fuzz targets (preset fuzz: clang, the fuzzing engine, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for a bounded time, starting from the
# committed corpus in fuzz/corpus/<target>/ and from what earlier runs found, kept in
# $BRANTEL_FUZZ_CORPUS/<target>/ (default build/fuzz/corpus; a CI cache of that folder
# lets each run start where the last left off), and reports each target's executions and
# executions per second. Fails on any crash, hang, leak or sanitizer
# report; the input that caused it is kept in build/fuzz/artifacts/.
# With --merge, the committed corpus is made anew from itself and what the runs found: the
# fewest inputs that together reach every edge any of them reaches (hit counts are left
# out, or every input would count), ready to be committed: how the corpus grows and stays
# small.
#
# usage: tools/fuzz.sh [--merge] [SECONDS-PER-TARGET] [TARGET...]   (default 60 s, all)
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
merge=false
if [ "${1:-}" = "--merge" ]; then
    merge=true
    shift
fi
seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(inifile inifile936 cmdline ddrinfo check edit diff settings pick_input)
build="$top/build/fuzz"
found="${BRANTEL_FUZZ_CORPUS:-$build/corpus}"

echo "=== fuzz: configure and build"
if ! cmake --preset fuzz -S "$top" >/dev/null ||
   ! cmake --build "$build" -j"$(nproc)" --target "${targets[@]/#/fuzz_}" >/dev/null; then
    cmake --build "$build" -j1 --target "${targets[@]/#/fuzz_}" 2>&1 | grep -E "error|Error" | head -40
    echo "=== fuzz: FAILED (build)"
    exit 1
fi

mkdir -p "$build/artifacts" "$build/reports"

# One target's run (and with --merge its corpus made anew); its report lines go to
# $build/reports/<target>, and it ends non-zero when the target failed.
fuzz_one() {
    local t=$1
    # New inputs go into the folder of what runs found; the committed corpus stays as it is.
    local work="$found/$t" log="$build/fuzz_$t.log"
    mkdir -p "$work"
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 \
        "$build/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -max_len=8192 -print_final_stats=1 -artifact_prefix="$build/artifacts/$t-" \
        "$work" "$top/fuzz/corpus/$t" >"$log" 2>&1
    local rc=$?
    local runs rate cov
    runs=$(grep -Eo 'stat::number_of_executed_units: [0-9]+' "$log" | grep -Eo '[0-9]+$')
    rate=$(grep -Eo 'stat::average_exec_per_sec: +[0-9]+' "$log" | grep -Eo '[0-9]+$')
    cov=$(grep -Eo 'cov: [0-9]+ ft: [0-9]+' "$log" | tail -1)
    if [ $rc -ne 0 ] || grep -qE 'ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error:' "$log"; then
        grep -E -A30 'ERROR:|runtime error:|deadly signal' "$log" | head -60
        echo "=== fuzz: $t FAILED (exit $rc, log $log)"
        return 1
    fi
    echo "=== fuzz: $t ok, ${runs:-?} executions, ${rate:-?} exec/s, ${cov:-cov: ?}"
    $merge || return 0
    local before fresh
    before=$(ls "$top/fuzz/corpus/$t" | wc -l)
    fresh="$build/merged/$t"
    rm -rf "$fresh"
    mkdir -p "$fresh"
    if "$build/fuzz/fuzz_$t" -merge=1 -use_counters=0 -timeout=10 -rss_limit_mb=2048 -max_len=8192 \
        "$fresh" "$top/fuzz/corpus/$t" "$work" >"$build/fuzz_${t}_merge.log" 2>&1 &&
        [ -n "$(ls "$fresh")" ]; then
        rm -f "$top/fuzz/corpus/$t"/*
        cp "$fresh"/* "$top/fuzz/corpus/$t"/
        echo "=== fuzz: $t corpus $before -> $(ls "$top/fuzz/corpus/$t" | wc -l) inputs," \
            "$(du -sk "$top/fuzz/corpus/$t" | cut -f1) KiB"
    else
        echo "=== fuzz: $t FAILED (merge, log $build/fuzz_${t}_merge.log)"
        return 1
    fi
}

# As many targets at once as there are processors, each on one: every target still gets
# its seconds, and the whole run takes the time of a few.
parallel=$(nproc)
echo "=== fuzz: ${#targets[@]} targets for ${seconds} s each, $parallel at a time"
running=0
for t in "${targets[@]}"; do
    if [ $running -ge "$parallel" ]; then
        wait -n
        running=$((running - 1))
    fi
    fuzz_one "$t" >"$build/reports/$t" 2>&1 &
    running=$((running + 1))
done
wait

failed=()
for t in "${targets[@]}"; do
    cat "$build/reports/$t"
    grep -q "^=== fuzz: $t FAILED" "$build/reports/$t" && failed+=("$t")
done

if [ ${#failed[@]} -ne 0 ]; then
    echo "=== fuzz: FAILED: ${failed[*]}"
    exit 1
fi
echo "=== fuzz: all targets ran clean"
