#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a bounded time, starting from
# its committed seed corpus and the inputs of earlier findings
# (fuzz/regressions/<target>), and fails on any crash, leak, sanitizer
# report, slow input or failed check. New inputs go to a work directory in
# the build tree, so the committed corpus is never changed; a finding is
# kept there as an artifact file and its report is printed.
#   fuzz/run.sh [build dir (build/fuzz)] [seconds per target (60)]
#   FUZZ_JOBS=N fuzz/run.sh ...     at most N targets at once
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build/fuzz}" && pwd)
seconds=${2:-60}
targets=(bagmail_bag bagmail_message bagsweep_bag decode_line opensack_bag packsack_bag path replymemo_pass
         round_trip install_list item_list move_list setup_file message_file drive_config line_monitor
         attribute_file batch_file key_script unpack_archive settings_conversion)
work="$build/fuzz/run"
rm -rf "$work"
mkdir -p "$work/artifacts"

# The targets that run a tool make and remove a few files per input in a
# scratch directory under TMPDIR: a memory file system makes that cheap.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then
    export TMPDIR=/dev/shm
fi

# As many targets at once as there are processors, each on one of them,
# unless FUZZ_JOBS asks for fewer.
jobs=${FUZZ_JOBS:-$(nproc 2>/dev/null || echo 1)}
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

run_target() {
    local t=$1
    local seeds=("$here/corpus/$t")
    [ -d "$here/regressions/$t" ] && seeds+=("$here/regressions/$t")
    mkdir -p "$work/corpus/$t"
    # The targets bound the size of every file they write; their report
    # goes through a pipe, so that a long run's log is never cut.
    "$build/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$work/artifacts/$t-" \
        "$work/corpus/$t" "${seeds[@]}" 2>&1 | cat > "$work/$t.log"
}

declare -A pids
for t in "${targets[@]}"; do
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do
        wait -n || true
    done
    echo "fuzz: $t for ${seconds}s"
    run_target "$t" &
    pids[$t]=$!
done

failed=()
for t in "${targets[@]}"; do
    if ! wait "${pids[$t]}"; then
        failed+=("$t")
    fi
done
for t in "${targets[@]}"; do
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/$t.log")
    echo "fuzz: $t: ${runs:-?} inputs"
done
if [ ${#failed[@]} -gt 0 ]; then
    for t in "${failed[@]}"; do
        echo "fuzz: $t FAILED; its report:"
        tail -n 60 "$work/$t.log"
    done
    echo "fuzz: findings are in $work/artifacts"
    exit 1
fi
echo "fuzz: no findings"
