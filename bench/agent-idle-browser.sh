#!/usr/bin/env bash
# Measures an agent at rest beside one headless Chromium showing an allowed page: its CPU over
# SECONDS (default 60) with a block list of SITES sites (default 1), blocking on, in a throwaway
# home. Give two agent binaries to compare them in one run, each against its own browser.
#   bash bench/agent-idle-browser.sh SITES SECONDS AGENT [AGENT...]
set -euo pipefail
sites=${1:-1}
seconds=${2:-60}
shift 2
chromium=$(command -v chromium)
bench=$(cd "$(dirname "$0")" && pwd)

run() {
    local agent=$1 home pid browser server port
    home=$(mktemp -d)
    mkdir -p "$home/config/tarnwall" "$home/state" "$home/profile" "$home/www"
    echo '<p>allowed</p>' > "$home/www/index.html"
    python3 "$bench/configuration.py" "$sites" > "$home/config/tarnwall/configuration.json"
    port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
    python3 -m http.server "$port" --bind 127.0.0.1 --directory "$home/www" >/dev/null 2>&1 &
    server=$!
    HOME="$home" "$chromium" --headless --no-sandbox --disable-gpu --no-first-run --no-default-browser-check \
        --user-data-dir="$home/profile" --remote-debugging-port=0 "http://127.0.0.1:$port/" >/dev/null 2>&1 &
    browser=$!
    for _ in $(seq 100); do [ -s "$home/profile/DevToolsActivePort" ] && break; sleep 0.1; done
    XDG_CONFIG_HOME="$home/config" XDG_STATE_HOME="$home/state" "$agent" >/dev/null 2>&1 &
    pid=$!
    sleep 8 # start-up: connect, first parse and summary
    # The agent must have found the browser, or there is nothing to measure.
    if ! ss -tnp 2>/dev/null | grep -q "pid=$pid,"; then echo "$agent: not connected to the browser" >&2; fi
    local ticks u0 s0 u1 s1
    ticks=$(getconf CLK_TCK)
    read -r u0 s0 < <(awk '{print $14, $15}' "/proc/$pid/stat")
    sleep "$seconds"
    read -r u1 s1 < <(awk '{print $14, $15}' "/proc/$pid/stat")
    printf '%s, %s sites, %s s: %s\n' "$agent" "$sites" "$seconds" \
        "$(python3 -c "import sys; u0,s0,u1,s1,t,sec=map(int,sys.argv[1:]); c=((u1-u0)+(s1-s0))/t; print(f'{c:.2f} s CPU = {100*c/sec:.2f} % of a core')" "$u0" "$s0" "$u1" "$s1" "$ticks" "$seconds")"
    kill "$pid" "$browser" "$server" 2>/dev/null || true
    wait "$pid" "$browser" "$server" 2>/dev/null || true
    rm -rf "$home"
}

# Each run in a process namespace of its own: the agent sees only its own browser, and no
# other browser on the machine sees it.
if [ "${TARNWALL_IDLE_INSIDE:-}" = 1 ]; then
    run "$1"
else
    for agent in "$@"; do
        TARNWALL_IDLE_INSIDE=1 unshare --pid --fork --mount-proc bash "$0" "$sites" "$seconds" "$agent"
    done
fi
