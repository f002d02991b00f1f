#!/usr/bin/env bash
# The agent's idle CPU with and without blocked applications, no sites and no browser of its
# own: ROUNDS rounds, each measuring every AGENT with 0 and then APPS applications for SECONDS
# seconds, alternating, so that the load of the machine falls on all alike. Prints each sample
# with the load average at its end, then the median of each series.
#   bash bench/agent-idle-apps.sh ROUNDS SECONDS APPS AGENT...
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=$1
seconds=$2
apps=$3
shift 3

results=$(mktemp)
trap 'rm -f "$results"' EXIT
for round in $(seq "$rounds"); do
    for agent in "$@"; do
        for count in 0 "$apps"; do
            line=$(TARNWALL_AGENT="$agent" bash bench/agent-idle.sh 0 "$seconds" "$count" | grep '^idle')
            percent=$(sed -E 's/.*= ([0-9.]+) % of a core.*/\1/' <<<"$line")
            load=$(cut -d' ' -f1-3 /proc/loadavg)
            printf '%s\t%s\t%s\t%s\t%s\n' "$round" "$agent" "$count" "$percent" "$load" | tee -a "$results"
        done
    done
done
echo "median % of a core over $seconds s:"
python3 - "$results" <<'PY'
import statistics, sys
series = {}
for line in open(sys.argv[1]):
    _, agent, count, percent, _ = line.rstrip('\n').split('\t')
    series.setdefault((agent, int(count)), []).append(float(percent))
for (agent, count), values in series.items():
    print(f"{agent}\t{count} applications\tmedian {statistics.median(values):.2f} %"
          f"\t(min {min(values):.2f}, max {max(values):.2f}, {len(values)} samples)")
PY
