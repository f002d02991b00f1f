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
trap 'rm -rf "$staging"' EXIT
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

DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "./$deb"
for path in "${expected[@]}"; do
    [ -e "${path#.}" ] || { echo "not installed: ${path#.}"; exit 1; }
done
[ -L /etc/systemd/user/default.target.wants/io.tarnwall.Tarnwall.agent.service ]

# The installed programs, in a throwaway home that holds a user's data.
home=$(mktemp -d)
mkdir -p "$home/config/tarnwall" "$home/state/tarnwall"
echo '{}' >"$home/config/tarnwall/configuration.json"
export HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_STATE_HOME="$home/state"
tarnwallctl browsers | tee "$home/browsers.txt"
grep -q "^firefox-esr" "$home/browsers.txt"
# Firefox's system part is in place, so its row says it connects once started.
grep -q "^firefox-esr	未运行，启动后通过扩展连接" "$home/browsers.txt"
# The host refuses a caller that is not Tarnwall's extension.
if /usr/libexec/TarnwallBrowserHost chrome-extension://someone-else/ </dev/null; then exit 1; fi
QT_QPA_PLATFORM=offscreen timeout 5 /usr/libexec/TarnwallAgent && exit 1 || [ $? -eq 124 ]
python3 tests/Packaging/firefox_esr_end_to_end.py ${TARNWALL_FIREFOX_TRIALS:+--trials "$TARNWALL_FIREFOX_TRIALS"}

DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq tarnwall
for path in "${expected[@]}" /etc/systemd/user/default.target.wants/io.tarnwall.Tarnwall.agent.service; do
    if [ -e "${path#.}" ] || [ -L "${path#.}" ]; then echo "left behind: ${path#.}"; exit 1; fi
done
[ -f "$home/config/tarnwall/configuration.json" ] || { echo "the user's configuration was removed"; exit 1; }
rm -rf "$home"
echo "install, run, remove: ok"
