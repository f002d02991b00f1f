#pragma once

#include "ExtensionSession.h"
#include "Platform/NavigationInterceptor.h"

#include <QHash>
#include <QObject>
#include <QPointer>

// Navigation interception in a browser with Tarnwall's extension. The browser itself holds
// navigations to the watched sites (the extension turns them into its own request rules) and
// shows the extension's block page, which asks here for its document: the engine's decision
// and block page, and the blocked visit is reported once. Tabs already showing an address the
// rules now cover are sent to the block page whenever the rules or a tab's address change.
class ExtensionNavigationInterceptor : public QObject, public NavigationInterceptor
{
    Q_OBJECT

public:
    explicit ExtensionNavigationInterceptor(ExtensionSession* session, QObject* parent = nullptr);

    void setHandlers(Handlers handlers) override;
    void setWatchedSites(const QList<BlockedSite>& sites) override;

private:
    void answerBlockPage(const ExtensionProtocol::BlockPageRequest& request);
    // Sends every tab whose address the engine blocks to the block page; with `onlyChanged`,
    // only tabs whose address differs from the last one looked at.
    void reviewTabs(bool onlyChanged);

    QPointer<ExtensionSession> m_session;
    Handlers m_handlers;
    // Rules were set at least once: until then the browser's own last rules stay in force.
    bool m_hasRules = false;
    // The address each tab had when it was last looked at.
    QHash<qint64, QString> m_reviewed;
};
