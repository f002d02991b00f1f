#pragma once

#include "Platform/NavigationInterceptor.h"
#include "Platform/linux/DevToolsConnection.h"

#include <QElapsedTimer>
#include <QHash>
#include <QJsonArray>
#include <QObject>
#include <QString>

// Holds the navigations of one browser's tabs until the engine has judged them, on the
// browser's DevTools connection. Every page, present and future, is attached with its start
// held; each page session intercepts the documents whose address matches the watched sites
// (the request stage, before anything is sent), and a blocked one is replaced by the block page
// before the request is failed, so the site never sees it. What interception cannot hold (a tab
// opened with its address, a page restored from the back/forward cache or served by a service
// worker) is caught when the tab reports its new address, and sent away at once.
//
// All of it is event handling that only sends: it never waits, so it runs just as well while a
// script of the poll loop is waiting on the same connection.
class DevToolsNavigationGuard : public QObject
{
    Q_OBJECT

public:
    // Up to this many rules, the patterns name their hosts; beyond it every document is held and
    // judged, which costs each allowed navigation a round trip to us.
    static constexpr qsizetype kMaxRulesWithOwnPatterns = 250;
    // A second report of the same address in the same frame within this time is the same
    // navigation seen by another event.
    static constexpr qint64 kSameNavigationMs = 2000;

    explicit DevToolsNavigationGuard(DevToolsConnection& connection, QObject* parent = nullptr);

    void setHandlers(NavigationInterceptor::Handlers handlers);
    // Refreshes the patterns of every page session.
    void setWatchedSites(const QList<BlockedSite>& sites);

    // After the connection opened: attach to every page and start following them.
    void begin();
    // After the connection closed: the sessions went with it.
    void forget();

    // The block page a tab is being sent to when it was last seen with this address, shortly
    // before: the browser's target list still names the held address for a moment.
    std::optional<QString> blockPageReplacing(const QString& targetId, const QString& url) const;

    // The interception patterns for a rule list (empty when nothing is blocked).
    static QJsonArray fetchPatterns(const QList<BlockedSite>& sites);

private:
    void handleEvent(const QString& method, const QJsonObject& params, const QString& sessionId);
    void handleAttached(const QJsonObject& params);
    void handleRequestPaused(const QJsonObject& params, const QString& sessionId);
    // An address a tab or frame has already taken: sent away when it is blocked.
    void judgeShown(const QString& sessionId, const QString& frameId, const QString& url);
    void enableInterception(const QString& sessionId);
    // Whether this navigation was already sent away; remembers it otherwise.
    bool isAlreadyHandled(const QString& sessionId, const QString& frameId, const QString& url,
                          const NavigationBlock& block);
    // Loads the block page in the frame, then calls `then` whatever the outcome.
    void showBlockPage(const QString& sessionId, const QString& frameId, const NavigationBlock& block,
                       std::function<void()> then = {});

    DevToolsConnection& m_connection;
    NavigationInterceptor::Handlers m_handlers;
    QJsonArray m_patterns;
    // sessionId → targetId of the page sessions, and back.
    QHash<QString, QString> m_pageTargets;
    QHash<QString, QString> m_pageSessions;
    struct Handled
    {
        QString url;
        QString blockPageURL;
        QElapsedTimer since;
    };
    // sessionId + frameId → the last navigation sent away there.
    QHash<QString, Handled> m_handled;
};
