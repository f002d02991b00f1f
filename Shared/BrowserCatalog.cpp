/*
 * Builds the two static browser tables and answers lookups over them by name, identifier or
 * process name. `all()` holds entries of `Family::Chromium` and `Family::Firefox`; `unreachable()`
 * holds entries tagged `Family::Unreachable`, which carry only names, process names, launchers, a
 * Flatpak id and at most one policy path. Each lookup scans a list with `findIn` in stored order
 * and returns the first match as a pointer into that list, or null. Lookups that span both lists
 * try `all()` first, so a supported entry wins over an unreachable one with the same key.
 */
#include "BrowserCatalog.h"

namespace {
using Family = SupportedBrowser::Family;

// Builds a `Family::Chromium` entry. The arguments follow the order of `SupportedBrowser`'s
// fields, so two swapped strings or lists would still compile and would land in the wrong fields.
// The lists arrive as `QStringList` values and are moved into the entry.
SupportedBrowser chromiumFamily(const char* name, const char* displayName, const char* identifier,
                                QStringList processNames, QStringList launchers, QStringList channels,
                                const char* configFolder, const char* flatpakId, const char* hostManifests,
                                QStringList policies)
{
    return SupportedBrowser{QString::fromLatin1(name),
                            QString::fromLatin1(displayName),
                            QString::fromLatin1(identifier),
                            Family::Chromium,
                            std::move(processNames),
                            std::move(launchers),
                            std::move(channels),
                            QString::fromLatin1(configFolder),
                            QString::fromLatin1(flatpakId),
                            QString::fromLatin1(hostManifests),
                            std::move(policies)};
}

// Converts each Latin-1 literal in order; an empty initialiser list gives an empty list.
QStringList strings(std::initializer_list<const char*> names)
{
    QStringList list;
    for (const char* name : names)
        list.append(QString::fromLatin1(name));
    return list;
}

// Builds a `Family::Unreachable` entry with empty channels, config folder and host-manifest
// folder. `policies` is tested by its first character: the default empty literal gives an empty
// list, and any other value gives a one-element list.
SupportedBrowser unreachableBrowser(const char* name, const char* displayName, const char* identifier,
                                    std::initializer_list<const char*> processNames,
                                    std::initializer_list<const char*> launchers, const char* flatpakId,
                                    const char* policies = "")
{
    return SupportedBrowser{QString::fromLatin1(name),
                            QString::fromLatin1(displayName),
                            QString::fromLatin1(identifier),
                            Family::Unreachable,
                            strings(processNames),
                            strings(launchers),
                            {},
                            {},
                            QString::fromLatin1(flatpakId),
                            {},
                            *policies ? QStringList{QString::fromLatin1(policies)} : QStringList()};
}

// `matches` is any callable taking a `const SupportedBrowser&` (an abbreviated function template).
// The returned pointer refers into the given list and is valid only as long as that list is. The
// callers pass the function-local static lists, which last until the program ends.
const SupportedBrowser* findIn(const QList<SupportedBrowser>& browsers, auto matches)
{
    for (const SupportedBrowser& browser : browsers) {
        if (matches(browser))
            return &browser;
    }
    return nullptr;
}
} // namespace

const QList<SupportedBrowser>& BrowserCatalog::all()
{
    // Built on the first call and then shared; C++ runs this first initialisation once, even with
    // concurrent callers. Order matters, since every lookup returns the first match.
    static const QList<SupportedBrowser> browsers{
        chromiumFamily("chromium", "Chromium", "org.chromium.Chromium",
                       {QStringLiteral("chromium"), QStringLiteral("chromium-browser")},
                       {QStringLiteral("chromium"), QStringLiteral("chromium-browser")}, {}, "chromium",
                       "org.chromium.Chromium", "/etc/chromium/native-messaging-hosts",
                       // Debian's package, and Ubuntu's snap.
                       {QStringLiteral("/etc/chromium/policies/managed"),
                        QStringLiteral("/etc/chromium-browser/policies/managed")}),
        chromiumFamily("google-chrome", "Google Chrome", "com.google.Chrome",
                       {QStringLiteral("chrome"), QStringLiteral("google-chrome")},
                       {QStringLiteral("google-chrome"), QStringLiteral("google-chrome-stable")},
                       {QStringLiteral("google-chrome-beta"), QStringLiteral("google-chrome-unstable")},
                       "google-chrome", "com.google.Chrome", "/etc/opt/chrome/native-messaging-hosts",
                       {QStringLiteral("/etc/opt/chrome/policies/managed")}),
        chromiumFamily("microsoft-edge", "Microsoft Edge", "com.microsoft.edgemac",
                       {QStringLiteral("msedge"), QStringLiteral("microsoft-edge")},
                       {QStringLiteral("microsoft-edge"), QStringLiteral("microsoft-edge-stable")},
                       {QStringLiteral("microsoft-edge-beta"), QStringLiteral("microsoft-edge-dev")},
                       "microsoft-edge", "com.microsoft.Edge", "",
                       {QStringLiteral("/etc/opt/edge/policies/managed")}),
        chromiumFamily("brave", "Brave", "com.brave.Browser",
                       {QStringLiteral("brave"), QStringLiteral("brave-browser")},
                       {QStringLiteral("brave-browser"), QStringLiteral("brave")},
                       {QStringLiteral("brave-browser-stable")}, "BraveSoftware/Brave-Browser",
                       "com.brave.Browser", "", {QStringLiteral("/etc/brave/policies/managed")}),
        chromiumFamily("opera", "Opera", "com.operasoftware.Opera",
                       {QStringLiteral("opera"), QStringLiteral("opera-stable")}, {QStringLiteral("opera")},
                       {}, "opera", "com.opera.Opera", "", {}),
        SupportedBrowser{QStringLiteral("firefox-esr"),
                         QStringLiteral("Firefox ESR"),
                         QStringLiteral("org.mozilla.firefox-esr"),
                         Family::Firefox,
                         {QStringLiteral("firefox-esr")},
                         {QStringLiteral("firefox-esr")},
                         {},
                         {},
                         {},
                         QStringLiteral("/usr/lib/mozilla/native-messaging-hosts"),
                         {QStringLiteral("/etc/firefox/policies/policies.json")}},
    };
    return browsers;
}

// Built once on first use, like `all()`; none of these entries can be returned by `find` or
// `forProcessName`.
const QList<SupportedBrowser>& BrowserCatalog::unreachable()
{
    // Each with the file names its packages give the main process (the tarball's, the .deb's,
    // the snap's and the Flatpak's), the programs they put on PATH and the Flatpak id.
    static const QList<SupportedBrowser> browsers{
        // Mozilla's own build (tarball, .deb, snap, Flatpak) accepts only extensions Mozilla signed.
        unreachableBrowser("firefox", "Firefox", "org.mozilla.firefox",
                           {"firefox", "firefox-bin", "firefox-beta", "firefox-nightly", "firefox-devedition"},
                           {"firefox", "firefox-beta", "firefox-nightly", "firefox-devedition"},
                           "org.mozilla.firefox", "/etc/firefox/policies/policies.json"),
        unreachableBrowser("librewolf", "LibreWolf", "io.gitlab.librewolf-community",
                           {"librewolf", "librewolf-bin"}, {"librewolf"}, "io.gitlab.librewolf-community"),
        unreachableBrowser("floorp", "Floorp", "one.ablaze.floorp", {"floorp", "floorp-bin"}, {"floorp"},
                           "one.ablaze.floorp"),
        unreachableBrowser("waterfox", "Waterfox", "net.waterfox.waterfox", {"waterfox", "waterfox-bin"},
                           {"waterfox"}, "net.waterfox.waterfox"),
        // Chromium-based, but its extension folders and host manifests are its own.
        unreachableBrowser("vivaldi", "Vivaldi", "com.vivaldi.Vivaldi", {"vivaldi-bin"},
                           {"vivaldi", "vivaldi-stable", "vivaldi-snapshot"}, "com.vivaldi.Vivaldi"),
        // Its pages run in WebKitWebProcess children, which are programs of their own.
        unreachableBrowser("epiphany", "GNOME Web", "org.gnome.Epiphany", {"epiphany", "epiphany-browser"},
                           {"epiphany", "epiphany-browser"}, "org.gnome.Epiphany"),
        // Falkon's, Konqueror's and qutebrowser's pages run in QtWebEngineProcess children.
        unreachableBrowser("falkon", "Falkon", "org.kde.falkon", {"falkon"}, {"falkon"}, "org.kde.falkon"),
        unreachableBrowser("konqueror", "Konqueror", "org.kde.konqueror", {"konqueror"}, {"konqueror"},
                           "org.kde.konqueror"),
        // A Python program: BrowserInstance::programName reads the script's name.
        unreachableBrowser("qutebrowser", "qutebrowser", "org.qutebrowser.qutebrowser", {"qutebrowser"},
                           {"qutebrowser"}, "org.qutebrowser.qutebrowser"),
        unreachableBrowser("midori", "Midori", "org.midori_browser.Midori", {"midori"}, {"midori"},
                           "org.midori_browser.Midori"),
        unreachableBrowser("palemoon", "Pale Moon", "org.palemoon.palemoon", {"palemoon"}, {"palemoon"}, ""),
        unreachableBrowser("seamonkey", "SeaMonkey", "org.seamonkey-project.seamonkey",
                           {"seamonkey", "seamonkey-bin"}, {"seamonkey"}, ""),
        // The bundle's browser is firefox.real, started by its start-tor-browser script.
        unreachableBrowser("torbrowser", "Tor Browser", "org.torproject.torbrowser", {"firefox.real"},
                           {"torbrowser-launcher", "start-tor-browser"}, "org.torproject.torbrowser-launcher"),
    };
    return browsers;
}

// Compares `name` exactly and case-sensitively, and only within `all()`, so the name of an
// unreachable browser gives null.
const SupportedBrowser* BrowserCatalog::find(const QString& name)
{
    return findIn(all(), [&](const SupportedBrowser& browser) { return browser.name == name; });
}

// Example: "org.mozilla.firefox-esr" is found in `all()`, while "org.mozilla.firefox" is not and
// falls through to `unreachable()`.
const SupportedBrowser* BrowserCatalog::forIdentifier(const QString& bundleIdentifier)
{
    const auto matches = [&](const SupportedBrowser& browser) {
        return browser.bundleIdentifier == bundleIdentifier;
    };
    const SupportedBrowser* found = findIn(all(), matches);
    return found ? found : findIn(unreachable(), matches);
}

// Compares exactly and case-sensitively against each entry's `processNames`. `launchers` and
// `channels` are not consulted, so a program listed only there gives null.
const SupportedBrowser* BrowserCatalog::forProcessName(const QString& processName)
{
    return findIn(
        all(), [&](const SupportedBrowser& browser) { return browser.processNames.contains(processName); });
}

// Example: "firefox-bin" is in no `all()` entry's process names, so the search moves on and
// returns the unreachable "firefox" entry. "firefox-esr" is answered by `all()`.
const SupportedBrowser* BrowserCatalog::anyForProcessName(const QString& processName)
{
    if (const SupportedBrowser* supported = forProcessName(processName))
        return supported;
    return findIn(unreachable(), [&](const SupportedBrowser& browser) {
        return browser.processNames.contains(processName);
    });
}

// `forIdentifier` also searches `unreachable()`, and every entry there is tagged
// `Family::Unreachable`. So an identifier found there gives false, even for a Chromium-based
// browser. An unknown identifier also gives false.
bool BrowserCatalog::isChromiumFamily(const QString& bundleIdentifier)
{
    const SupportedBrowser* browser = forIdentifier(bundleIdentifier);
    return browser && browser->family == Family::Chromium;
}
