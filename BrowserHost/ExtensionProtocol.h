#pragma once

#include "Shared/Result.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <variant>

// The messages between the host and Tarnwall's extension, and nothing else: the host accepts
// only what the extension sends and answers only with what the extension needs.
namespace ExtensionProtocol {

// One open tab as the extension reported it.
struct Tab
{
    qint64 id = 0;
    qint64 windowId = 0;
    bool active = false;
    // In the window the user last worked in.
    bool focused = false;
    // The address the tab committed to.
    QString url;

    friend bool operator==(const Tab&, const Tab&) = default;
};

// "tabs": every open tab, sent whenever one changes.
struct TabsReport
{
    QList<Tab> tabs;
};

// "blockPage": a block page opened for an address asks for its document; `record` is false
// when the page was only reloaded.
struct BlockPageRequest
{
    qint64 request = 0;
    QString url;
    bool record = false;
};

// "privateWindows": whether the user lets the extension run in private windows; sent once per
// connection.
struct PrivateWindowsReport
{
    bool allowed = false;
};

using Incoming = std::variant<TabsReport, BlockPageRequest, PrivateWindowsReport>;

// The message, or what is wrong with it (an unknown type, a missing or mistyped field).
Result<Incoming> parse(const QJsonObject& message);

// "rules", in parts that each stay within the browser's message limit: sites whose subdomains
// are blocked too ("domains") and sites blocked by their exact host ("hosts").
QList<QJsonObject> rules(const QStringList& domains, const QStringList& hosts);
// "show": the extension sends the tab to its block page for the address.
QJsonObject show(qint64 tabId, const QString& url);
// "navigate": the extension loads the address in the tab.
QJsonObject navigate(qint64 tabId, const QString& url);
// "page": the block page's document, or an empty answer to let the address load after all.
QJsonObject page(qint64 request, const QString& document);
QJsonObject release(qint64 request);

} // namespace ExtensionProtocol
