#pragma once

#include "Platform/NavigationInterceptor.h"
#include "Platform/linux/DevToolsConnection.h"

#include <QElapsedTimer>
#include <QHash>
#include <QJsonArray>
#include <QObject>
#include <QSet>
#include <QString>

#include <optional>

// Holds the requests of one browser to the watched hosts until the engine has judged them, on
// the browser's DevTools connection. Interception is switched on for the browser as a whole (its
// own session), so it covers every tab from its first request, however the tab was opened. A
// blocked document in a tab or frame is replaced by the block page before its request is
// failed, so the site never sees it; any other request to a blocked host (a prefetch, an image,
// a script) is only failed.
//
// What interception cannot hold (a page served by a service worker or restored from the
// back/forward cache) is caught as soon as a tab starts to navigate or reports its new address,
// and sent away at once. So that no copy of a blocked page comes back later, each change of
// the rules that blocks a new host sends every tab showing it to the block page, empties the
// browser's cache (which also drops the back/forward cache) and unregisters the blocked hosts'
// service workers; a tab leaving a blocked page for the block page empties it again.
//
// All of it is event handling that only sends: it never waits.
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
    // How many of this guard's own block page loaders are remembered.
    static constexpr qsizetype kOwnLoadersKept = 16;

    explicit DevToolsNavigationGuard(DevToolsConnection& connection, QObject* parent = nullptr);

    void setHandlers(NavigationInterceptor::Handlers handlers);
    // Refreshes the browser's interception patterns; when a host is newly blocked, leaves no
    // copy of its pages behind.
    void setWatchedSites(const QList<BlockedSite>& sites);

    // After the connection opened: follow every page and switch interception on.
    void begin();
    // After the connection closed: the sessions went with it.
    void forget();

    // The block page a tab is being sent to when it was last seen with this address, shortly
    // before: the browser's target list still names the held address for a moment.
    std::optional<QString> blockPageReplacing(const QString& targetId, const QString& url) const;

    // The interception patterns for a rule list (one that holds nothing when nothing is blocked).
    static QJsonArray fetchPatterns(const QList<BlockedSite>& sites);

private:
    void handleEvent(const QString& method, const QJsonObject& params, const QString& sessionId);
    void handleAttached(const QJsonObject& params);
    void handleDetached(const QString& sessionId);
    void handleRequestPaused(const QJsonObject& params);
    void handleFrameNavigated(const QJsonObject& frame, const QString& sessionId);
    void handleRegistrations(const QJsonArray& registrations);
    // An address a tab or frame has taken or is about to: sent away when it is blocked.
    void judgeShown(const QString& sessionId, const QString& frameId, const QString& url);
    void enableInterception();
    // Every tab showing a blocked host to the block page, then nothing cached left to restore.
    void leaveNoCachedCopy();
    void clearCache();
    void unregisterBlockedWorkers();
    bool isBlocked(const QString& url) const;
    // Whether this navigation was already sent away; remembers it otherwise.
    bool isAlreadyHandled(const QString& sessionId, const QString& frameId, const QString& url,
                          const NavigationBlock& block);
    // Loads the block page in the frame, then calls `then` whatever the outcome.
    void showBlockPage(const QString& sessionId, const QString& frameId, const NavigationBlock& block,
                       std::function<void()> then = {});

    DevToolsConnection& m_connection;
    NavigationInterceptor::Handlers m_handlers;
    QJsonArray m_patterns;
    // The watched domains, to tell which hosts a new list adds.
    QSet<QString> m_watchedDomains;
    // Sites set while the connection was not open, applied when it opens.
    std::optional<QList<BlockedSite>> m_unappliedSites;
    // sessionId → targetId of the page sessions, and back.
    QHash<QString, QString> m_pageTargets;
    QHash<QString, QString> m_pageSessions;
    // targetId → the address the page last reported.
    QHash<QString, QString> m_pageURLs;
    // frameId → sessionId of the page a child frame belongs to.
    QHash<QString, QString> m_frameSessions;
    // The page session that reports service worker registrations, and what it reported:
    // registrationId → scope.
    QString m_workerSession;
    QHash<QString, QString> m_workerScopes;
    // Set while the cache is to be emptied as soon as a page session exists.
    bool m_isCacheClearPending = false;
    struct Handled
    {
        QString url;
        QString blockPageURL;
        QElapsedTimer since;
    };
    // sessionId + frameId → the last navigation sent away there.
    QHash<QString, Handled> m_handled;
    // sessionId + frameId → what waits for the block page sent there to be under way.
    QHash<QString, QList<std::function<void()>>> m_blockPagesUnderway;
    // sessionId + frameId → the loaders that committed that same block page there while ours
    // was under way. Another program watching the browser (the agent beside the application)
    // sends the same block page; one that committed before ours was answered already counted
    // the visit.
    QHash<QString, QStringList> m_blockPageCommits;
    // The loaders of this guard's latest block pages, whose commits may come after a later one
    // was sent.
    QStringList m_ownBlockPageLoaders;
};
