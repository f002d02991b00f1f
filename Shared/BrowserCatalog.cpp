#include "BrowserCatalog.h"

namespace {
using Family = SupportedBrowser::Family;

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

const QList<SupportedBrowser>& BrowserCatalog::unreachable()
{
    static const QList<SupportedBrowser> browsers{
        // Mozilla's own build and the snap accept only extensions Mozilla signed.
        SupportedBrowser{QStringLiteral("firefox"),
                         QStringLiteral("Firefox"),
                         QStringLiteral("org.mozilla.firefox"),
                         Family::Unreachable,
                         {QStringLiteral("firefox"), QStringLiteral("firefox-bin")},
                         {QStringLiteral("firefox")},
                         {},
                         {},
                         QStringLiteral("org.mozilla.firefox"),
                         {},
                         {QStringLiteral("/etc/firefox/policies/policies.json")}},
    };
    return browsers;
}

const SupportedBrowser* BrowserCatalog::find(const QString& name)
{
    return findIn(all(), [&](const SupportedBrowser& browser) { return browser.name == name; });
}

const SupportedBrowser* BrowserCatalog::forIdentifier(const QString& bundleIdentifier)
{
    const auto matches = [&](const SupportedBrowser& browser) {
        return browser.bundleIdentifier == bundleIdentifier;
    };
    const SupportedBrowser* found = findIn(all(), matches);
    return found ? found : findIn(unreachable(), matches);
}

const SupportedBrowser* BrowserCatalog::forProcessName(const QString& processName)
{
    return findIn(
        all(), [&](const SupportedBrowser& browser) { return browser.processNames.contains(processName); });
}

const SupportedBrowser* BrowserCatalog::anyForProcessName(const QString& processName)
{
    if (const SupportedBrowser* supported = forProcessName(processName))
        return supported;
    return findIn(unreachable(), [&](const SupportedBrowser& browser) {
        return browser.processNames.contains(processName);
    });
}

bool BrowserCatalog::isChromiumFamily(const QString& bundleIdentifier)
{
    const SupportedBrowser* browser = forIdentifier(bundleIdentifier);
    return browser && browser->family == Family::Chromium;
}
