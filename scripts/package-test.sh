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
    ./usr/libexec/TarnwallStrict
    ./usr/lib/systemd/system/io.tarnwall.Tarnwall.strict.service
    ./usr/share/applications/io.tarnwall.Tarnwall.desktop
    ./usr/share/icons/hicolor/scalable/apps/io.tarnwall.Tarnwall.svg
    ./usr/share/metainfo/io.tarnwall.Tarnwall.metainfo.xml
    ./usr/share/polkit-1/actions/io.tarnwall.Tarnwall.policy
    ./usr/lib/systemd/user/io.tarnwall.Tarnwall.agent.service
    ./usr/share/tarnwall/extension/manifest.json
    ./usr/share/tarnwall/tarnwall.crx
    ./usr/share/tarnwall/translations/tarnwall_en.qm
    ./usr/share/tarnwall/extension/_locales/en/messages.json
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
    # Strict mode's service and files, whatever state the run stopped in.
    if [ -n "${strict_pid:-}" ]; then kill "$strict_pid" 2>/dev/null || true; fi
    for path in /etc/chromium/policies/managed/tarnwall-strict.json /etc/opt/chrome/policies/managed/tarnwall-strict.json \
                /etc/brave/policies/managed/tarnwall-strict.json /etc/opt/edge/policies/managed/tarnwall-strict.json \
                /etc/chromium-browser/policies/managed/tarnwall-strict.json; do
        if [ -e "$path" ]; then echo "package-test: removing $path, left after a failure"; rm -f "$path"; fi
    done
    if [ -n "${firefox_policies_saved:-}" ]; then
        mkdir -p /etc/firefox/policies && cp -p "$firefox_policies_saved" /etc/firefox/policies/policies.json
    elif [ "${firefox_policies_ours:-false}" = true ]; then
        rm -f /etc/firefox/policies/policies.json
        for ((i = ${#firefox_folders_ours[@]} - 1; i >= 0; i--)); do rmdir "${firefox_folders_ours[i]}" 2>/dev/null || true; done
    fi
    rm -rf "$staging" ${home:+"$home"} ${strict_home:+"$strict_home"}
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
# The administrator prompts' actions name programs the package installs.
python3 - "$staging" <<'PY'
import os, sys, xml.etree.ElementTree as ElementTree
root = sys.argv[1]
policy = ElementTree.parse(root + "/usr/share/polkit-1/actions/io.tarnwall.Tarnwall.policy").getroot()
paths = [a.text for a in policy.iter("annotate") if a.get("key") == "org.freedesktop.policykit.exec.path"]
assert len(paths) == 2, paths
for path in paths:
    assert os.access(root + path, os.X_OK), f"the policy names {path}, which the package does not install"
PY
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

# An administrator's own Firefox policies, which strict mode must leave as they were: the
# computer's own file is kept aside and put back at the end, the test's stands in for it.
strict_home=$(mktemp -d)
firefox_folders_ours=()
firefox_policies=/etc/firefox/policies/policies.json
if [ -e "$firefox_policies" ]; then
    firefox_policies_saved=$strict_home/policies.json.saved
    cp -p "$firefox_policies" "$firefox_policies_saved"
else
    firefox_policies_ours=true
    for folder in /etc/firefox /etc/firefox/policies; do
        [ -e "$folder" ] || firefox_folders_ours+=("$folder")
    done
fi
mkdir -p /etc/firefox/policies
printf '{\n  "policies": {\n    "DisableTelemetry": true\n  }\n}\n' >"$firefox_policies"
administrators_policies=$(sha256sum "$firefox_policies")
strict_link=/etc/systemd/system/multi-user.target.wants/io.tarnwall.Tarnwall.strict.service
for path in /etc/systemd/system/multi-user.target.wants "$strict_link" /var/lib/tarnwall-strict /run/tarnwall-strict; do
    [ -e "$path" ] || [ -L "$path" ] || created+=("$path")
done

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

# Strict mode: its own check runs its own copy of the service, so the package's is stopped
# (or, without systemd, not started yet).
systemd=false
[ -d /run/systemd/system ] && systemd=true
if $systemd; then
    systemctl is-active --quiet io.tarnwall.Tarnwall.strict.service || { echo "strict mode's service is not running"; exit 1; }
    systemctl stop io.tarnwall.Tarnwall.strict.service
fi
if command -v systemctl >/dev/null 2>&1; then
    [ -L "$strict_link" ] || { echo "strict mode's service is not switched on"; exit 1; }
fi
python3 tests/Packaging/strict_mode_end_to_end.py --service /usr/libexec/TarnwallStrict
[ "$(sha256sum "$firefox_policies")" = "$administrators_policies" ] ||
    { echo "the administrator's policies.json changed"; exit 1; }

# The package's own service holding a lock when the package is removed.
if $systemd; then
    systemctl start io.tarnwall.Tarnwall.strict.service
else
    mkdir -p /run/tarnwall-strict
    /usr/libexec/TarnwallStrict & strict_pid=$!
fi
wait_for_socket=0
until [ -S /run/tarnwall-strict/socket ] || [ $wait_for_socket -ge 50 ]; do sleep 0.1; wait_for_socket=$((wait_for_socket + 1)); done
tarnwallctl strict allow root
python3 - <<'PY'
import datetime, json, socket
end = (datetime.datetime.now(datetime.timezone.utc) + datetime.timedelta(hours=1)).isoformat(timespec="milliseconds")
with socket.socket(socket.AF_UNIX) as s:
    s.connect("/run/tarnwall-strict/socket")
    s.sendall((json.dumps({"type": "hold", "key": "lock", "end": end.replace("+00:00", "Z"), "cancelDelaySeconds": 0,
                           "sites": [{"domain": "blocked.example.test", "includesSubdomains": True}]}) + "\n").encode())
    assert json.loads(s.makefile().readline())["ok"], "the hold was refused"
PY
tarnwallctl strict | tee "$strict_home/strict.txt"
grep -q "^严格模式：保持到 " "$strict_home/strict.txt" || { echo "tarnwallctl strict shows no hold"; exit 1; }
[ -e /etc/chromium/policies/managed/tarnwall-strict.json ] || { echo "no policy file during the hold"; exit 1; }
grep -q DisablePrivateBrowsing "$firefox_policies" || { echo "no key in policies.json during the hold"; exit 1; }
if ! $systemd; then
    # Without systemd the script stops what it started, as the service manager would.
    kill "$strict_pid"; wait "$strict_pid" 2>/dev/null || true; strict_pid=
    rm -rf /run/tarnwall-strict
fi

DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq tarnwall
[ "$(sha256sum "$firefox_policies")" = "$administrators_policies" ] ||
    { echo "the administrator's policies.json is not as it was after the removal"; exit 1; }
for folder in /etc/chromium /etc/opt/chrome /etc/brave /etc/opt/edge /etc/chromium-browser; do
    [ ! -e "$folder/policies/managed/tarnwall-strict.json" ] || { echo "left behind: $folder/policies/managed/tarnwall-strict.json"; exit 1; }
done
DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq tarnwall >/dev/null
left=0
for path in "${created[@]}"; do
    if [ -e "$path" ] || [ -L "$path" ]; then echo "left behind: $path"; left=1; fi
done
[ $left -eq 0 ] || exit 1
[ "$(sha256sum "$home/config/tarnwall/configuration.json")" = "$user_data" ] ||
    { echo "the user's configuration changed"; exit 1; }
installing=false
echo "install, run, remove: ok ($(( $(date +%s) - started )) s with the package installed)"
