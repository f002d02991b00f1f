/*
 * Holds a fixed table of the supported browsers and looks entries up in it by command-line name or
 * by main-process file name. The table is a function-local static, built once on the first call to
 * all() and kept for the program's life, so the pointers that find() and forProcessName() return
 * stay valid and can be compared. Entries are tried in table order, so if two entries ever listed
 * the same process name, the earlier one would win.
 */
#include "BrowserCatalog.h"

const QList<SupportedBrowser>& BrowserCatalog::all()
{
    // Each entry follows SupportedBrowser's field order: name, display name, config folder,
    // launchers, process names, engine identifier, and optionally family. Only the last entry
    // leaves its config folder empty and sets the Firefox family; the others keep the default
    // Chromium family.
    static const QList<SupportedBrowser> browsers{
        {QStringLiteral("chromium"),
         QStringLiteral("Chromium"),
         QStringLiteral("chromium"),
         {QStringLiteral("chromium"), QStringLiteral("chromium-browser")},
         {QStringLiteral("chromium"), QStringLiteral("chromium-browser")},
         QStringLiteral("com.google.Chrome")},
        {QStringLiteral("google-chrome"),
         QStringLiteral("Google Chrome"),
         QStringLiteral("google-chrome"),
         {QStringLiteral("google-chrome"), QStringLiteral("google-chrome-stable")},
         {QStringLiteral("chrome")},
         QStringLiteral("com.google.Chrome")},
        {QStringLiteral("microsoft-edge"),
         QStringLiteral("Microsoft Edge"),
         QStringLiteral("microsoft-edge"),
         {QStringLiteral("microsoft-edge"), QStringLiteral("microsoft-edge-stable")},
         {QStringLiteral("msedge")},
         QStringLiteral("com.microsoft.edgemac")},
        {QStringLiteral("brave"),
         QStringLiteral("Brave"),
         QStringLiteral("BraveSoftware/Brave-Browser"),
         {QStringLiteral("brave-browser"), QStringLiteral("brave")},
         {QStringLiteral("brave")},
         QStringLiteral("com.brave.Browser")},
        {QStringLiteral("opera"),
         QStringLiteral("Opera"),
         QStringLiteral("opera"),
         {QStringLiteral("opera")},
         {QStringLiteral("opera")},
         QStringLiteral("com.operasoftware.Opera")},
        {QStringLiteral("firefox-esr"),
         QStringLiteral("Firefox ESR"),
         {},
         {QStringLiteral("firefox-esr")},
         {QStringLiteral("firefox-esr")},
         // The same extension answers the engine as in a Chromium-family browser.
         QStringLiteral("com.google.Chrome"),
         SupportedBrowser::Family::Firefox},
    };
    return browsers;
}

const SupportedBrowser* BrowserCatalog::find(const QString& name)
{
    for (const SupportedBrowser& browser : all()) {
        // An exact, case-sensitive comparison, so an unknown or empty name gives nullptr.
        if (browser.name == name)
            return &browser;
    }
    return nullptr;
}

const SupportedBrowser* BrowserCatalog::forProcessName(const QString& processName)
{
    for (const SupportedBrowser& browser : all()) {
        if (browser.processNames.contains(processName))
            return &browser;
    }
    return nullptr;
}
