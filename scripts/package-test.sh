#!/usr/bin/env bash
# Builds the Debian package and checks what it holds. With --install (CI only: it needs root and
# changes the system's browser folders, which every browser on the computer reads) it then
# installs the package with apt-get, runs the installed programs, runs the Firefox ESR
# end-to-end check against the installed files, removes the package and checks that nothing of
# it is left while a user's data stays.
set -euo pipefail
cd "$(dirname "$0")/.."

install=false
[ "${1:-}" = "--install" ] && install=true

cmake --preset package >/dev/null
cmake --build --preset package -j "$(nproc)"
rm -f build/package/tarnwall_*.deb
cpack --preset deb >/dev/null
deb=$(ls build/package/tarnwall_*.deb)
echo "package: $deb, $(stat -c %s "$deb") bytes"

expected=(
    ./usr/bin/Tarnwall
    ./usr/bin/tarnwallctl
    ./usr/libexec/TarnwallAgent
    ./usr/libexec/TarnwallBrowserHost
    ./usr/share/applications/io.tarnwall.Tarnwall.desktop
    ./usr/share/icons/hicolor/scalable/apps/io.tarnwall.Tarnwall.svg
    ./usr/share/metainfo/io.tarnwall.Tarnwall.metainfo.xml
    ./usr/lib/systemd/user/io.tarnwall.Tarnwall.agent.service
    ./usr/share/tarnwall/extension/manifest.json
    ./usr/share/tarnwall/tarnwall.crx
    ./usr/share/chromium/extensions/tarnwall
    "./usr/share/mozilla/extensions/{ec8030f7-c20a-464f-9b0e-13a3a9e97384}/tarnwall@tarnwall.io.xpi"
    ./etc/chromium/native-messaging-hosts/io.tarnwall.browser_host.json
    ./etc/opt/chrome/native-messaging-hosts/io.tarnwall.browser_host.json
    ./usr/lib/mozilla/native-messaging-hosts/io.tarnwall.browser_host.json
)
listing=$(dpkg-deb -c "$deb" | awk '{print $6}')
missing=0
for path in "${expected[@]}"; do
    grep -qxF "$path" <<<"$listing" || { echo "missing from the package: $path"; missing=1; }
done
[ $missing -eq 0 ] || exit 1

# The metainfo and the manifests as installed, from the package itself.
staging=$(mktemp -d)
home=""
installing=false
cleanup() {
    local status=$?
    trap - EXIT INT TERM
    # Whatever failed, nothing of the package stays in the system's folders.
    if $installing; then
        local state
        state=$(dpkg-query -W -f='${db:Status-Status}' tarnwall 2>/dev/null || true)
        if [ -n "$state" ] && [ "$state" != not-installed ]; then
            echo "package-test: removing the package after a failure"
            DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq tarnwall >/dev/null 2>&1 ||
                dpkg --purge --force-all tarnwall >/dev/null 2>&1 || true
        fi
        for path in "${created[@]}"; do
            if [ -e "$path" ] || [ -L "$path" ]; then
                echo "package-test: removing $path, left after a failure"
                rm -rf -- "$path"
            fi
        done
    fi
    rm -rf "$staging" ${home:+"$home"}
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
dpkg-deb -x "$deb" "$staging"
appstreamcli validate --no-net "$staging/usr/share/metainfo/io.tarnwall.Tarnwall.metainfo.xml"
for manifest in "$staging"/etc/chromium/native-messaging-hosts/*.json "$staging"/etc/opt/chrome/native-messaging-hosts/*.json \
                "$staging"/usr/lib/mozilla/native-messaging-hosts/*.json; do
    grep -q '"path": "/usr/libexec/TarnwallBrowserHost"' "$manifest" || { echo "wrong host path in $manifest"; exit 1; }
done
[ "$(readlink -f "$staging/usr/share/chromium/extensions/tarnwall")" = "$staging/usr/share/tarnwall/extension" ]
echo "package contents: ok"

$install || exit 0
[ "$(id -u)" -eq 0 ] || { echo "--install needs root"; exit 1; }

# Every path the package or its scripts add that is not there yet, deepest first: all of them
# must be gone again after the removal.
enable_link=/etc/systemd/user/default.target.wants/io.tarnwall.Tarnwall.agent.service
created=()
while IFS= read -r path; do
    path=${path#.}
    path=${path%/}
    [ -n "$path" ] || continue
    [ -e "$path" ] || [ -L "$path" ] || created+=("$path")
done < <( { dpkg-deb -c "$deb" | awk '{print $6}'; echo "$(dirname "$enable_link")"; echo "$enable_link"; } | sort -ru)

installing=true
started=$(date +%s)
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "./$deb"
for path in "${expected[@]}"; do
    [ -e "${path#.}" ] || { echo "not installed: ${path#.}"; exit 1; }
done
[ -L "$enable_link" ] || { echo "the agent's unit is not switched on for every user"; exit 1; }

# The installed programs, in a throwaway home that holds a user's data.
home=$(mktemp -d)
mkdir -p "$home/config/tarnwall" "$home/state/tarnwall" "$home/run"
chmod 700 "$home/run"
echo '{}' >"$home/config/tarnwall/configuration.json"
user_data=$(sha256sum "$home/config/tarnwall/configuration.json")
# The agent under test watches only browsers this script starts.
export HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_STATE_HOME="$home/state" XDG_RUNTIME_DIR="$home/run" \
       TARNWALL_WATCH_DESCENDANTS_OF=$$
tarnwallctl browsers | tee "$home/browsers.txt"
# Firefox's system part is in place, so its row says it connects once started.
grep -q "^firefox-esr	未运行，启动后通过扩展连接" "$home/browsers.txt" || { echo "Firefox ESR's row is wrong"; exit 1; }
# The host refuses a caller that is not Tarnwall's extension.
if /usr/libexec/TarnwallBrowserHost chrome-extension://someone-else/ </dev/null; then
    echo "the host served another extension"; exit 1
fi
# The agent keeps running until it is stopped.
agent_status=0
QT_QPA_PLATFORM=offscreen timeout 5 /usr/libexec/TarnwallAgent || agent_status=$?
[ "$agent_status" -eq 124 ] || { echo "the installed agent ended by itself ($agent_status)"; exit 1; }
TARNWALL_CTL=/usr/bin/tarnwallctl python3 tests/Packaging/firefox_esr_end_to_end.py \
    ${TARNWALL_FIREFOX_TRIALS:+--trials "$TARNWALL_FIREFOX_TRIALS"}

DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq tarnwall
left=0
for path in "${created[@]}"; do
    if [ -e "$path" ] || [ -L "$path" ]; then echo "left behind: $path"; left=1; fi
done
[ $left -eq 0 ] || exit 1
[ "$(sha256sum "$home/config/tarnwall/configuration.json")" = "$user_data" ] ||
    { echo "the user's configuration changed"; exit 1; }
installing=false
echo "install, run, remove: ok ($(( $(date +%s) - started )) s with the package installed)"
