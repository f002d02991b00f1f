/*
 * Translates between JSON objects and the extension's messages. parse() dispatches on the "type"
 * field to one checker per incoming kind. Each checker demands every field with its exact JSON
 * type and otherwise fails, naming the message and the field. The builders produce outgoing
 * objects whose "type" is set by typed(), and rules() splits long site lists into numbered parts
 * that fit the browser's per-message limit.
 */
#include "ExtensionProtocol.h"

#include <QJsonArray>

namespace {
// Tab and window ids and request numbers are non-negative integers a double holds exactly.
constexpr double kMaxId = 9007199254740991.0;

// Sum of the entries' lengths per part: quoting and commas stay well inside the 1 MiB limit.
constexpr qsizetype kPartBudget = 512 * 1024;

// JSON numbers arrive as doubles, so a value is accepted only as a whole number from 0 to kMaxId:
// 12 passes, while 12.5, -1 or a string give nothing. The round trip through qint64 catches
// fractions.
std::optional<qint64> idField(const QJsonObject& object, const QString& name)
{
    const QJsonValue value = object.value(name);
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (number < 0 || number > kMaxId || number != double(qint64(number)))
        return std::nullopt;
    return qint64(number);
}

// Gives error text such as: "tabs" message: "tabs[2]" is missing or of the wrong kind.
QString missing(const QString& type, const QString& field)
{
    return QStringLiteral("\"%1\" message: \"%2\" is missing or of the wrong kind").arg(type, field);
}

Result<ExtensionProtocol::Incoming> parseTabs(const QJsonObject& message)
{
    using Outcome = Result<ExtensionProtocol::Incoming>;
    const QJsonValue list = message.value(QStringLiteral("tabs"));
    if (!list.isArray())
        return Outcome::failure(missing(QStringLiteral("tabs"), QStringLiteral("tabs")));
    ExtensionProtocol::TabsReport report;
    const QJsonArray tabs = list.toArray();
    report.tabs.reserve(tabs.size());
    // One bad tab rejects the whole report and names its index. An entry that is not an object
    // becomes an empty object, so it fails on its id.
    for (qsizetype i = 0; i < tabs.size(); ++i) {
        const QJsonObject tab = tabs.at(i).toObject();
        const auto id = idField(tab, QStringLiteral("id"));
        const auto windowId = idField(tab, QStringLiteral("windowId"));
        const QJsonValue active = tab.value(QStringLiteral("active"));
        const QJsonValue focused = tab.value(QStringLiteral("focused"));
        const QJsonValue url = tab.value(QStringLiteral("url"));
        if (!id || !windowId || !active.isBool() || !focused.isBool() || !url.isString()) {
            return Outcome::failure(missing(QStringLiteral("tabs"), QStringLiteral("tabs[%1]").arg(i)));
        }
        report.tabs.append(
            ExtensionProtocol::Tab{*id, *windowId, active.toBool(), focused.toBool(), url.toString()});
    }
    return Outcome(report);
}

Result<ExtensionProtocol::Incoming> parseBlockPage(const QJsonObject& message)
{
    using Outcome = Result<ExtensionProtocol::Incoming>;
    const QString type = QStringLiteral("blockPage");
    const auto request = idField(message, QStringLiteral("request"));
    if (!request)
        return Outcome::failure(missing(type, QStringLiteral("request")));
    const QJsonValue url = message.value(QStringLiteral("url"));
    if (!url.isString())
        return Outcome::failure(missing(type, QStringLiteral("url")));
    // The field must be an explicit boolean; a missing "record" is an error, not false.
    const QJsonValue record = message.value(QStringLiteral("record"));
    if (!record.isBool())
        return Outcome::failure(missing(type, QStringLiteral("record")));
    return Outcome(ExtensionProtocol::BlockPageRequest{*request, url.toString(), record.toBool()});
}

Result<ExtensionProtocol::Incoming> parsePrivateWindows(const QJsonObject& message)
{
    using Outcome = Result<ExtensionProtocol::Incoming>;
    const QJsonValue allowed = message.value(QStringLiteral("allowed"));
    if (!allowed.isBool())
        return Outcome::failure(missing(QStringLiteral("privateWindows"), QStringLiteral("allowed")));
    return Outcome(ExtensionProtocol::PrivateWindowsReport{allowed.toBool()});
}

QJsonObject typed(const QString& type)
{
    return QJsonObject{{QStringLiteral("type"), type}};
}
} // namespace

Result<ExtensionProtocol::Incoming> ExtensionProtocol::parse(const QJsonObject& message)
{
    const QJsonValue type = message.value(QStringLiteral("type"));
    // Comparing the QJsonValue with strings lets a non-string type match nothing and fall through
    // to the checks below.
    if (type == QStringLiteral("tabs"))
        return parseTabs(message);
    if (type == QStringLiteral("blockPage"))
        return parseBlockPage(message);
    if (type == QStringLiteral("privateWindows"))
        return parsePrivateWindows(message);
    if (!type.isString())
        return Result<Incoming>::failure(QStringLiteral("a message without a type"));
    // The unknown type is cut to 40 characters so that a long value cannot flood the log.
    return Result<Incoming>::failure(QStringLiteral("an unknown message \"") + type.toString().left(40) +
                                     u'"');
}

QList<QJsonObject> ExtensionProtocol::rules(const QStringList& domains, const QStringList& hosts)
{
    // Parts are filled from both lists in turn; an empty rule list is one empty part.
    QList<QPair<QJsonArray, QJsonArray>> parts(1);
    qsizetype used = 0;
    // An entry starts a new part when it would push the current part past kPartBudget, unless that
    // part is still empty, so a single oversized entry gets a part of its own. Each entry counts
    // as its length plus 3 for its quotes and comma. For example, if 524,280 is already used, a
    // 20-character entry gives 524,300, which is over 524,288, so it opens part 1.
    auto add = [&](const QString& entry, bool isDomain) {
        if (used + entry.size() > kPartBudget && used > 0) {
            parts.append(QPair<QJsonArray, QJsonArray>());
            used = 0;
        }
        used += entry.size() + 3;
        (isDomain ? parts.last().first : parts.last().second).append(entry);
    };
    for (const QString& domain : domains)
        add(domain, true);
    for (const QString& host : hosts)
        add(host, false);

    QList<QJsonObject> messages;
    messages.reserve(parts.size());
    for (qsizetype i = 0; i < parts.size(); ++i) {
        QJsonObject message = typed(QStringLiteral("rules"));
        // Each part carries its index and the total, so the extension can tell when it holds them
        // all. With no sites, there is one empty part, numbered 0 of 1.
        message.insert(QStringLiteral("part"), i);
        message.insert(QStringLiteral("parts"), parts.size());
        message.insert(QStringLiteral("domains"), parts[i].first);
        message.insert(QStringLiteral("hosts"), parts[i].second);
        messages.append(message);
    }
    return messages;
}

QJsonObject ExtensionProtocol::show(qint64 tabId, const QString& url)
{
    QJsonObject message = typed(QStringLiteral("show"));
    message.insert(QStringLiteral("tabId"), tabId);
    message.insert(QStringLiteral("url"), url);
    return message;
}

QJsonObject ExtensionProtocol::navigate(qint64 tabId, const QString& url)
{
    QJsonObject message = typed(QStringLiteral("navigate"));
    message.insert(QStringLiteral("tabId"), tabId);
    message.insert(QStringLiteral("url"), url);
    return message;
}

QJsonObject ExtensionProtocol::page(qint64 request, const QString& document)
{
    QJsonObject message = typed(QStringLiteral("page"));
    message.insert(QStringLiteral("request"), request);
    message.insert(QStringLiteral("document"), document);
    return message;
}

QJsonObject ExtensionProtocol::release(qint64 request)
{
    // A release shares the "page" type with a document answer and differs only in carrying
    // "release": true instead of a document.
    QJsonObject message = typed(QStringLiteral("page"));
    message.insert(QStringLiteral("request"), request);
    message.insert(QStringLiteral("release"), true);
    return message;
}
