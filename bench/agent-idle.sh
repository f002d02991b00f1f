#!/usr/bin/env bash
# Measures the background agent at rest: CPU and memory over a minute with a block list of
# SITES sites (default 100000) and APPS blocked applications (default 0; programs that are
# not running, so the agent keeps looking), blocking on, in a throwaway home. A desktop session
# has hundreds of processes: PROCESSES (default 500) fills the machine up to that many with idle
# ones for the measurement, and the output names the count it ran with. LOCKED=1 measures it
# during a two-hour lock, when it holds the configuration to the lock every second.
#   bash bench/agent-idle.sh [SITES] [SECONDS] [APPS] [PROCESSES]
set -euo pipefail
cd "$(dirname "$0")/.."
sites=${1:-100000}
seconds=${2:-60}
apps=${3:-0}
processes=${4:-500}

# TARNWALL_AGENT names an agent already built (another preset's) instead.
agent=${TARNWALL_AGENT:-}
if [ -z "$agent" ]; then
    cmake --preset app >/dev/null
    cmake --build --preset app -j "$(nproc)" --target TarnwallAgent >/dev/null
    agent=build/app/TarnwallAgent/TarnwallAgent
fi

home=$(mktemp -d)
fillers=()
trap 'kill ${pid:-} "${fillers[@]}" 2>/dev/null || true; rm -rf "$home"' EXIT
# Idle processes up to the count asked for (none when the machine has that many already).
entries=(/proc/[0-9]*)
missing=$((processes - ${#entries[@]}))
for ((i = 0; i < missing; i++)); do
    sleep 100000 &
    fillers+=($!)
done
mkdir -p "$home/config/tarnwall" "$home/state"
python3 bench/configuration.py "$sites" "$apps" "$home" $([ "${LOCKED:-0}" = 1 ] && echo --locked) \
    > "$home/config/tarnwall/configuration.json"
echo "configuration: $(du -h "$home/config/tarnwall/configuration.json" | cut -f1), $sites sites, $apps applications$([ "${LOCKED:-0}" = 1 ] && echo ", locked for two hours")"

# No notices on this desktop's session bus.
# Its own runtime folder too: the one-agent lock lives there, and other agents may run here.
mkdir -p "$home/runtime" && chmod 700 "$home/runtime"
# The agent acts only on this script's processes: none of the desktop's browsers.
TARNWALL_WATCH_DESCENDANTS_OF=$$ DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent XDG_CONFIG_HOME="$home/config" XDG_STATE_HOME="$home/state" \
    XDG_RUNTIME_DIR="$home/runtime" HOME="$home" "$agent" >/dev/null 2>&1 &
pid=$!
# Start-up: the first parse, the summary and the records written, longer for a long list.
sleep $((5 + sites / 10000))
ticks=$(getconf CLK_TCK)
read -r u0 s0 < <(awk '{print $14, $15}' "/proc/$pid/stat")
sleep "$seconds"
read -r u1 s1 < <(awk '{print $14, $15}' "/proc/$pid/stat")
kill -0 "$pid" 2>/dev/null || { echo "the agent ended during the measurement" >&2; exit 1; }
rss=$(awk '/VmRSS/ {print $2}' "/proc/$pid/status")
hwm=$(awk '/VmHWM/ {print $2}' "/proc/$pid/status")
entries=(/proc/[0-9]*)
count=${#entries[@]}
python3 - "$u0" "$s0" "$u1" "$s1" "$ticks" "$seconds" "$rss" "$hwm" "$count" <<'PY'
import sys
u0, s0, u1, s1, ticks, seconds, rss, hwm, count = map(int, sys.argv[1:])
print(f"processes on the machine: {count}")
cpu = ((u1 - u0) + (s1 - s0)) / ticks
print(f"idle over {seconds} s: CPU {cpu:.2f} s = {100 * cpu / seconds:.2f} % of a core "
      f"(user {(u1 - u0) / ticks:.2f} s, system {(s1 - s0) / ticks:.2f} s)")
print(f"memory: resident {rss / 1024:.1f} MiB, peak {hwm / 1024:.1f} MiB")
PY
