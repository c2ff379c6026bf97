#!/usr/bin/env bash
# The SWF engine under sanitizers, called by ./test with the job count as $1:
#   1. build-asan/: the engine, its tests and tools with AddressSanitizer and UndefinedBehavior-
#      Sanitizer; every CTest test there must pass;
#   2. build-fuzz/: the libFuzzer targets (clang) run for a bounded time over a copy of the seeds
#      (the corpus movies and small hand-made ones; then the corpus's FLV files); any crash, leak,
#      hang (-timeout) or memory blow-up (-rss_limit_mb) fails the script and leaves its input in
#      build-fuzz/fuzz-artifacts/.
# Both builds are incremental. LK_FUZZ_SECONDS changes the fuzzing time (default 60).
set -euo pipefail
jobs="${1:-2}"
fuzz_seconds="${LK_FUZZ_SECONDS:-60}"
cd "$(dirname "$0")/.."
root="$(pwd)"
corpus="$(cd "$root/.." && pwd)/shared/corpus"

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$root/fuzz/lsan.supp}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
# Instrumented frames are many times larger than plain ones: scripts nested as deep as the engine
# allows (256 calls, each through getters and setters) need under 1 MB of stack in a plain build
# but overflow the usual 8 MB here. Give the sanitized runs 64 MB where the hard limit allows.
ulimit -S -s 65536 2>/dev/null || ulimit -S -s "$(ulimit -H -s)" 2>/dev/null || true

echo "== engine with AddressSanitizer and UndefinedBehaviorSanitizer (build-asan)"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" \
      -DLK_ENGINE_ONLY=ON -DLK_SANITIZE=ON -DLK_WERROR=ON >/dev/null
cmake --build build-asan -j"$jobs"
(cd build-asan && ctest --output-on-failure -j"$jobs" --timeout 600)

echo "== libFuzzer over the engine (build-fuzz, ${fuzz_seconds} s)"
if ! command -v clang++ >/dev/null; then
    echo "clang++ not found: the fuzz run needs clang with libFuzzer" >&2
    exit 1
fi
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DLK_ENGINE_ONLY=ON -DLK_FUZZ=ON -DLK_WERROR=ON >/dev/null
cmake --build build-fuzz -j"$jobs" --target swf_fuzz flv_fuzz swf_fuzz_seeds

seeds=build-fuzz/fuzz-seeds
work=build-fuzz/fuzz-corpus
artifacts=build-fuzz/fuzz-artifacts
rm -rf "$seeds"
mkdir -p "$seeds" "$work" "$artifacts"
build-fuzz/bin/swf_fuzz_seeds "$seeds"
if [ -d "$corpus" ]; then
    while IFS= read -r -d '' swf; do
        rel="${swf#"$corpus"/}"
        cp "$swf" "$seeds/corpus-${rel//\//_}"
    done < <(find "$corpus" -name '*.swf' -print0)
fi
# Inputs that once found a fault stay in the seeds, so a mended fault that comes back is met at once.
for found in fuzz/regressions/*; do
    [ -f "$found" ] && cp "$found" "$seeds/regression-$(basename "$found")"
done
# The fuzzer writes what it finds into the working copy; the seeds themselves stay as made.
# A fixed seed makes a fresh checkout replay the same mutations, so a red run can be repeated.
cp -n "$seeds"/* "$work"/

log=build-fuzz/fuzz-last.log
if ! build-fuzz/bin/swf_fuzz -seed=1 -max_total_time="$fuzz_seconds" -rss_limit_mb=2048 -timeout=10 \
        -dict=fuzz/swf.dict -artifact_prefix="$artifacts/" -print_final_stats=1 "$work" 2>"$log"; then
    tail -n 80 "$log" >&2
    echo "fuzzing found a fault; the input is in $artifacts/ (replay: build-fuzz/bin/swf_fuzz FILE)" >&2
    exit 1
fi
grep -E '^#[0-9]+ +DONE|stat::number_of_executed_units|stat::peak_rss_mb' "$log" || true

# FLV files: the corpus's, seeded the same way, for a third of the time.
flv_work=build-fuzz/flv-corpus
mkdir -p "$flv_work"
if [ -d "$corpus" ]; then
    while IFS= read -r -d '' flv; do
        rel="${flv#"$corpus"/}"
        cp -n "$flv" "$flv_work/corpus-${rel//\//_}"
    done < <(find "$corpus" -name '*.flv' -print0)
fi
flv_log=build-fuzz/flv-fuzz-last.log
if ! build-fuzz/bin/flv_fuzz -seed=1 -max_total_time="$((fuzz_seconds / 3 + 1))" -rss_limit_mb=2048 -timeout=10 \
        -artifact_prefix="$artifacts/flv-" -print_final_stats=1 "$flv_work" 2>"$flv_log"; then
    tail -n 80 "$flv_log" >&2
    echo "fuzzing found a fault in FLV reading; the input is in $artifacts/ (replay: build-fuzz/bin/flv_fuzz FILE)" >&2
    exit 1
fi
grep -E '^#[0-9]+ +DONE|stat::number_of_executed_units|stat::peak_rss_mb' "$flv_log" || true
echo "fuzzing passed (logs: $log, $flv_log)"
