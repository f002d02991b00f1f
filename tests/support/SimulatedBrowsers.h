#pragma once

#include "Platform/WindowedBrowserAutomation.h"

#include <QHash>
#include <QStringList>

#include <chrono>

// The browsers of the simulated desktop as their automation interface sees them: per bundle
// identifier, windows of tabs, the first window in front. Each browser can be told to fail, to
// answer slowly, or to have no window.
class SimulatedBrowsers : public WindowedBrowserAutomation
{
public:
    struct Window
    {
        QStringList tabs;
        qsizetype activeTab = 0;
    };

    // A browser with no window yet. Calls for a browser never added fail.
    void add(const QString& bundleID);
    // Opens a window in front of the others.
    void openWindow(const QString& bundleID, const QStringList& tabs, qsizetype activeTab = 0);
    void closeWindows(const QString& bundleID);
    // The front window's active tab loads this address, as if the user went there.
    void navigate(const QString& bundleID, const QString& url);
    // What the front window's active tab shows; empty with no window.
    QString shownURL(const QString& bundleID) const;
    const QList<Window>& windows(const QString& bundleID) const;

    // Every call fails with this text, as when automation is refused; empty text heals.
    void fail(const QString& bundleID, const QString& error);
    // Only reading the address, or only setting it, fails.
    void failReading(const QString& bundleID, const QString& error);
    void failSetting(const QString& bundleID, const QString& error);

    // Each call takes this long. The time is only counted unless real delays are on, so that
    // tests do not sleep.
    void setResponseDelay(const QString& bundleID, std::chrono::milliseconds delay);
    void setRealDelays(bool real) { m_realDelays = real; }
    std::chrono::milliseconds totalDelay() const { return m_totalDelay; }

    // Every call in order: "count <id>", "read <id>", "set <id> <url>".
    const QStringList& calls() const { return m_calls; }
    void clearCalls() { m_calls.clear(); }

    // The browsers added so far.
    bool automates(const QString& bundleID) const override;
    Result<int> windowCount(const QString& bundleID) override;
    Result<QString> activeTabURL(const QString& bundleID) override;
    Result<void> setActiveTabURL(const QString& bundleID, const QString& url) override;

private:
    struct Browser
    {
        QList<Window> windows;
        QString error;
        QString readError;
        QString setError;
        std::chrono::milliseconds delay{0};
    };

    // The browser, after its answer time has passed; null when none is running.
    Browser* answering(const QString& bundleID);

    QHash<QString, Browser> m_browsers;
    QStringList m_calls;
    std::chrono::milliseconds m_totalDelay{0};
    bool m_realDelays = false;
};
