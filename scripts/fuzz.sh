#!/usr/bin/env bash
# Builds the libFuzzer targets with clang under AddressSanitizer and UndefinedBehaviorSanitizer,
# then either replays each target's seeds (what CI does, a few seconds) or runs a campaign.
#   bash scripts/fuzz.sh replay
#   bash scripts/fuzz.sh run [seconds per target, default 60]
set -euo pipefail
cd "$(dirname "$0")/.."

mode=${1:-replay}
seconds=${2:-60}
build=build/fuzz
targets=(url_discovery configuration activity_log activity_tally site_list devtools_active_port loopback_http native_message strict_protocol)

cmake -S . -B "$build" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARNWALL_BUILD_FUZZERS=ON -DTARNWALL_SANITIZE=ON \
    -DTARNWALL_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target "${targets[@]/%/_fuzzer}"

for target in "${targets[@]}"; do
    echo "=== ${target}_fuzzer ($mode) ==="
    seeds=fuzz/corpus/$target
    case "$mode" in
    replay)
        # Each seed once; any crash or broken property fails the run.
        timeout 300 "$build/fuzz/${target}_fuzzer" -runs=0 "$seeds"
        ;;
    run)
        mkdir -p "$build/corpus/$target"
        timeout $((seconds + 120)) "$build/fuzz/${target}_fuzzer" -max_total_time="$seconds" \
            -print_final_stats=1 -artifact_prefix="$build/crash-$target-" "$build/corpus/$target" "$seeds"
        ;;
    *)
        echo "usage: $0 replay | run [seconds]" >&2
        exit 2
        ;;
    esac
done
