#pragma once

#include "Shared/Result.h"

#include <QElapsedTimer>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QWebSocket>

#include <functional>

// The test's own hand on the browser, on a second DevTools connection: it plays the user who
// types addresses, and it watches what the tab shows.
class BrowserControl : public QObject
{
    Q_OBJECT

public:
    struct Navigation
    {
        QString url;
        // Milliseconds on clock().
        qint64 at = 0;
        // "Navigation", or "BackForwardCacheRestore" for a page the browser kept.
        QString type;
        // The document's origin: the site's own, or an opaque one ("://") for the browser's
        // error page shown for the address.
        QString origin;
    };

    BrowserControl();

    Result<void> connectTo(quint16 port, const QString& browserPath);
    // Attaches to the browser's first tab and follows its main-frame navigations.
    Result<void> attachToFirstTab();

    // Loads an address in the tab, as a typed address; returns once the browser started it (a
    // navigation replaced by another or blocked by a client counts as started).
    Result<void> navigate(const QString& url);
    // Runs a script in the tab's page, as if the user had just clicked, and returns its value.
    Result<QJsonValue> evaluate(const QString& expression);
    // The addresses of the tab's frames below the main one.
    Result<QStringList> childFrameURLs();
    // The addresses of every tab.
    Result<QStringList> tabURLs();

    // Closes every tab but the one this control follows.
    Result<void> closeOtherTabs();
    // Follows every target's address from now on, into targetChanges.
    Result<void> watchTargets();

    // The address the tab shows now.
    Result<QString> currentURL();

    Result<QJsonObject> call(const QString& method, const QJsonObject& params = {},
                             const QString& sessionId = {}, int timeoutMs = 10000);

    const QElapsedTimer& clock() const { return m_clock; }
    // The session on the followed tab.
    const QString& sessionId() const { return m_sessionId; }
    // Runs the event loop until the condition holds or the time is up; whether it held. Unlike
    // sleeping between looks, it handles the browser's messages the moment they arrive, so the
    // times on clock() are exact to the millisecond.
    static bool waitFor(const std::function<bool()>& condition, int timeoutMs);
    // Every main-frame navigation the tab committed, in order.
    QList<Navigation> navigations;
    // Why the browser did not restore the tab's page from its back/forward cache, each time it
    // did not (the reasons it names, such as "CacheFlushed").
    QList<QStringList> backForwardCacheMisses;
    // When the tab's page finished loading, in order.
    QList<qint64> loads;
    struct TargetChange
    {
        QString targetId;
        QString type;
        QString url;
        qint64 at = 0;
    };
    // Every address a target reported, once watchTargets() was called.
    QList<TargetChange> targetChanges;

private:
    void handleMessage(const QString& text);

    QWebSocket m_socket;
    QElapsedTimer m_clock;
    qint64 m_nextId = 1;
    QHash<qint64, QJsonObject> m_answers;
    QString m_targetId;
    QString m_sessionId;
};
