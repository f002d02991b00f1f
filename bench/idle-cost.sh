#!/usr/bin/env bash
# What Tarnwall's programs cost at rest on a desktop-sized machine, in one run: the agent, the
# application (its window open, off screen) and, with the extension, the browsers' helper, each
# as a share of one core over SECONDS, blocking on, for
#   - each number of processes on the machine (idle ones are added up to the count),
#   - each size of block list,
#   - no browser, one Chromium reached by the debugging switch, one connected by the extension.
# The programs come from the optimised build (build/app; TARNWALL_BIN names another build
# folder, which is then used as it is). TARNWALL_BEFORE names a folder holding an older agent and
# application (TarnwallAgent, Tarnwall): each row then measures both, one after the other, so
# that before and after come from one run. CPU time is the scheduler's own count of each
# program's threads (schedstat, to the nanosecond). Prints one table, with the process count each
# row ran with.
#   bash bench/idle-cost.sh [SECONDS=30] [PROCESS_COUNTS="75 500"] [SITE_COUNTS="1 100000"]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
process_counts=${2:-"75 500"}
site_counts=${3:-"1 100000"}
# BROWSERS chooses among the routes.
browser_routes=${BROWSERS:-"none switch extension"}

bin=${TARNWALL_BIN:-}
if [ -z "$bin" ]; then
    cmake --preset app >/dev/null
    cmake --build --preset app -j 2 >/dev/null
    bin=build/app
fi
bin=$(cd "$bin" && pwd)
ctl=$bin/TarnwallCtl/tarnwallctl
chromium=$(command -v chromium)
builds=(after)
[ -n "${TARNWALL_BEFORE:-}" ] && builds=(before after)

cleanup_pids=()
cleanup() {
    kill "${cleanup_pids[@]}" 2>/dev/null || true
    wait 2>/dev/null || true
}
trap cleanup EXIT

# Processes on the machine now; one may end while it is counted.
process_count() {
    local entries=(/proc/[0-9]*)
    echo "${#entries[@]}"
}

alive() {
    local state
    state=$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null || true)
    [ -n "$state" ] && [ "$state" != Z ]
}

# Nanoseconds on a CPU so far, summed over the process's threads; 0 with no such process.
cpu_ns() {
    [ -n "$1" ] || { echo 0; return; }
    cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ns += $1} END {printf "%d\n", ns}'
}

# Percent of one core a process used over the window, or "-" when there is no such process.
share() {
    local before=$1 after=$2 pid=$3
    if [ -z "$pid" ]; then echo "-"; return; fi
    python3 -c "import sys; b,a,s=map(float,sys.argv[1:]); print(f'{100*(a-b)/1e9/s:.3f}')" \
        "$before" "$after" "$seconds"
}

measure() {
    local processes=$1 sites=$2 browser=$3 build=$4
    local agent=$bin/TarnwallAgent/TarnwallAgent app=$bin/TarnwallApp/App/Tarnwall
    if [ "$build" = before ]; then
        agent=$TARNWALL_BEFORE/TarnwallAgent
        app=$TARNWALL_BEFORE/Tarnwall
    fi
    local home fillers=() pids=() missing port display="" browser_pid="" host_pid="" agent_pid app_pid
    home=$(mktemp -d)
    mkdir -p "$home/config/tarnwall" "$home/state" "$home/runtime" "$home/www" "$home/bin"
    chmod 700 "$home/runtime"
    # The application installs the agent's user service when its window appears: not here.
    printf '#!/bin/sh\nexit 0\n' > "$home/bin/systemctl" && chmod +x "$home/bin/systemctl"
    echo '<p>allowed</p>' > "$home/www/index.html"
    python3 bench/configuration.py "$sites" > "$home/config/tarnwall/configuration.json"
    local -a env=(env HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_STATE_HOME="$home/state"
                  XDG_RUNTIME_DIR="$home/runtime" DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent
                  PATH="$home/bin:$PATH"
                  # The agent and the application act only on the browsers this script started.
                  TARNWALL_WATCH_DESCENDANTS_OF=$$)

    port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
    python3 -m http.server "$port" --bind 127.0.0.1 --directory "$home/www" >/dev/null 2>&1 &
    pids+=($!)
    case $browser in
    switch)
        "${env[@]}" "$chromium" --headless --no-sandbox --disable-gpu --no-first-run \
            --user-data-dir="$home/profile" --remote-debugging-port=0 "http://127.0.0.1:$port/" >/dev/null 2>&1 &
        browser_pid=$!
        ;;
    extension)
        "${env[@]}" "$ctl" browsers connect chromium >/dev/null
        # The older build's helper, where the folder has one: the browser starts what the
        # manifest names.
        if [ "$build" = before ] && [ -x "$TARNWALL_BEFORE/TarnwallBrowserHost" ]; then
            find "$home/config" -path '*NativeMessagingHosts*' -name '*.json' -exec \
                sed -i "s|\"path\": *\"[^\"]*\"|\"path\": \"$TARNWALL_BEFORE/TarnwallBrowserHost\"|" {} +
        fi
        # Xvfb picks a free display and writes its number once it listens.
        Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x800x24 3>"$home/display" 2>/dev/null &
        pids+=($!)
        for _ in $(seq 50); do [ -s "$home/display" ] && break; sleep 0.1; done
        display=$(tr -d '\n' < "$home/display")
        "${env[@]}" DISPLAY=":$display" "$chromium" --no-sandbox --disable-gpu --no-first-run \
            --password-store=basic "http://127.0.0.1:$port/" >/dev/null 2>&1 &
        browser_pid=$!
        ;;
    esac
    [ -n "$browser_pid" ] && pids+=("$browser_pid")
    "${env[@]}" "$agent" >/dev/null 2>"$home/agent.log" &
    agent_pid=$!
    "${env[@]}" QT_QPA_PLATFORM=offscreen "$app" >/dev/null 2>&1 &
    app_pid=$!
    pids+=("$agent_pid" "$app_pid")
    cleanup_pids=("${pids[@]}")

    if [ "$browser" = extension ]; then
        # The browser installs the extension on its first start, then starts the helper.
        for _ in $(seq 120); do
            # Only the helper this browser started: other browsers on the machine are not ours.
            host_pid=$(pgrep -n -f "TarnwallBrowserHost" -P "$browser_pid" || true)
            [ -n "$host_pid" ] && break
            sleep 1
        done
        [ -z "$host_pid" ] && echo "no helper started for $browser ($sites sites)" >&2
    fi
    # Idle processes up to the count asked for (none when the machine has that many already).
    missing=$((processes - $(process_count)))
    for ((i = 0; i < missing; i++)); do
        sleep 100000 &
        fillers+=($!)
    done
    cleanup_pids=("${pids[@]}" "${fillers[@]}")
    # Start-up: the first parse, the summary, the helper's first rules.
    sleep $((sites > 1000 ? 30 : 10))

    local a0 p0 h0 a1 p1 h1 count
    a0=$(cpu_ns "$agent_pid"); p0=$(cpu_ns "$app_pid"); h0=$(cpu_ns "$host_pid")
    count=$(process_count)
    sleep "$seconds"
    a1=$(cpu_ns "$agent_pid"); p1=$(cpu_ns "$app_pid"); h1=$(cpu_ns "$host_pid")
    # An ended child stays a zombie until it is waited for: kill -0 would still find it.
    if ! alive "$agent_pid"; then
        echo "the agent ended before the measurement's end ($count processes, $sites sites, $browser, $build):" >&2
        tail -3 "$home/agent.log" >&2
    fi
    alive "$app_pid" || echo "the application ended before the measurement's end" >&2
    # A row counts only with its browser there and, by the switch, connected to the agent.
    if [ -n "$browser_pid" ] && ! alive "$browser_pid"; then
        echo "the browser ended during the measurement ($count processes, $sites sites, $browser, $build)" >&2
    fi
    if [ "$browser" = switch ] && ! grep -q "connected to the browser" "$home/agent.log"; then
        echo "the agent never connected to the browser ($count processes, $sites sites, $build)" >&2
    fi
    printf '| %s | %s | %s | %s | %s | %s | %s |\n' "$count" "$sites" "$browser" "$build" \
        "$(share "$a0" "$a1" "$agent_pid")" "$(share "$p0" "$p1" "$app_pid")" "$(share "$h0" "$h1" "$host_pid")"

    kill "${pids[@]}" "${fillers[@]}" $host_pid 2>/dev/null || true
    wait 2>/dev/null || true
    cleanup_pids=()
    rm -rf "$home"
}

echo "idle cost over $seconds s each, % of one core; programs from $bin${TARNWALL_BEFORE:+ (before: $TARNWALL_BEFORE)}"
echo "| processes | sites | browser | build | agent | application | helper |"
echo "|---|---|---|---|---|---|---|"
for processes in $process_counts; do
    for sites in $site_counts; do
        for browser in $browser_routes; do
            for build in "${builds[@]}"; do
                measure "$processes" "$sites" "$browser" "$build"
            done
        done
    done
done
